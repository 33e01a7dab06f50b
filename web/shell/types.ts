// Records of the front-end shell shared between the root and its screens.

/** One stored provider profile; fields in stored order. */
export interface Account {
  id: string;
  name: string;
  profileImage: string;
  url: string;
  username: string;
  /** In protected form (see secrets.ts); a password stored in clear is still read. */
  password: string;
}

/** What the login form hands to `onLogin` after a successful check. */
export interface LoginResult {
  url: string;
  username: string;
  password: string;
  profileName: string;
  profileImage: string;
}
