-- Object storage: the buckets and who stored each object (the files live in the data folder).
CREATE SCHEMA IF NOT EXISTS storage;
REVOKE ALL ON SCHEMA storage FROM PUBLIC;
GRANT USAGE ON SCHEMA storage TO service_role;

CREATE TABLE storage.buckets (
    id text PRIMARY KEY,
    public boolean NOT NULL DEFAULT false,
    created_at timestamptz NOT NULL DEFAULT now()
);
INSERT INTO storage.buckets (id, public) VALUES ('kor-vana', true), ('payment', false);

CREATE TABLE storage.objects (
    bucket_id text NOT NULL REFERENCES storage.buckets (id),
    name text NOT NULL,
    owner uuid REFERENCES auth.users (id) ON DELETE SET NULL,
    content_type text,
    size bigint NOT NULL DEFAULT 0,
    created_at timestamptz NOT NULL DEFAULT now(),
    updated_at timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (bucket_id, name)
);
GRANT ALL ON ALL TABLES IN SCHEMA storage TO service_role;
