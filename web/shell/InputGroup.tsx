// One labelled field of the login form, bound to its state.

export interface InputGroupProps {
  label: string;
  type: 'text' | 'url' | 'password';
  placeholder: string;
  value: string;
  onChange: (value: string) => void;
  required?: boolean;
}

export function InputGroup({ label, type, placeholder, value, onChange, required }: InputGroupProps) {
  return (
    <div className="input-group">
      <label>{label}</label>
      <input
        type={type}
        placeholder={placeholder}
        value={value}
        onChange={(event) => onChange(event.target.value)}
        required={required}
      />
    </div>
  );
}
