-- A push token names one device, so it belongs to one user at a time: the table is keyed by the token
-- alone, which is also the conflict column of the client's fallback upsert (on_conflict=token).
-- Signing in on the device moves the token to the new user (register_push_token); the fallback upsert
-- cannot take another user's row and is refused with 42501, which the client tolerates.
DELETE FROM public.push_tokens p USING public.push_tokens q
WHERE p.token = q.token AND (p.updated_at, p.id) < (q.updated_at, q.id);
ALTER TABLE public.push_tokens DROP CONSTRAINT IF EXISTS push_tokens_user_id_token_key;
ALTER TABLE public.push_tokens ADD CONSTRAINT push_tokens_token_key UNIQUE (token);
CREATE INDEX IF NOT EXISTS push_tokens_user_idx ON public.push_tokens (user_id);

CREATE OR REPLACE FUNCTION public.register_push_token(new_token text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public AS $$
BEGIN
    IF auth.uid() IS NULL THEN
        RAISE EXCEPTION 'not signed in' USING ERRCODE = '42501';
    END IF;
    IF coalesce(new_token, '') = '' OR length(new_token) > 4096 THEN
        RAISE EXCEPTION 'token is required' USING ERRCODE = '22023';
    END IF;
    INSERT INTO public.push_tokens AS t (user_id, token) VALUES (auth.uid(), new_token)
    ON CONFLICT (token) DO UPDATE SET user_id = EXCLUDED.user_id, updated_at = now();
END
$$;
