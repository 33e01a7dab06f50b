import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import './styles/app.css';

console.log('YareloTV App Initializing...');

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <div />
  </StrictMode>,
);
