-- When a refresh token was rotated, so a repeat within the reuse interval can be told from a late reuse.
ALTER TABLE auth.refresh_tokens ADD COLUMN IF NOT EXISTS revoked_at timestamptz;
