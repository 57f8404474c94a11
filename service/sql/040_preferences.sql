-- Per-user interface preferences (theme and language).
CREATE TABLE public.user_preferences (
    user_id uuid PRIMARY KEY REFERENCES auth.users (id) ON DELETE CASCADE,
    theme text CHECK (theme IN ('dark', 'light', 'system')),
    language text CHECK (language IN ('en', 'np')),
    created_at timestamptz NOT NULL DEFAULT now(),
    updated_at timestamptz NOT NULL DEFAULT now()
);
CREATE TRIGGER user_preferences_touch BEFORE UPDATE ON public.user_preferences
    FOR EACH ROW EXECUTE FUNCTION public.touch_updated_at();
ALTER TABLE public.user_preferences ENABLE ROW LEVEL SECURITY;
GRANT SELECT, INSERT, UPDATE ON public.user_preferences TO authenticated;
CREATE POLICY user_preferences_own ON public.user_preferences FOR ALL TO authenticated
    USING (user_id = auth.uid()) WITH CHECK (user_id = auth.uid());

-- A null argument leaves that preference unchanged; answers the stored row.
CREATE OR REPLACE FUNCTION public.upsert_user_preference(p_theme text DEFAULT NULL, p_language text DEFAULT NULL)
RETURNS SETOF public.user_preferences
LANGUAGE plpgsql SECURITY INVOKER SET search_path = public AS $$
BEGIN
    IF auth.uid() IS NULL THEN
        RAISE EXCEPTION 'not signed in' USING ERRCODE = '42501';
    END IF;
    RETURN QUERY
    INSERT INTO public.user_preferences AS p (user_id, theme, language)
    VALUES (auth.uid(), p_theme, p_language)
    ON CONFLICT (user_id) DO UPDATE
        SET theme = coalesce(EXCLUDED.theme, p.theme), language = coalesce(EXCLUDED.language, p.language)
    RETURNING p.*;
END
$$;
GRANT EXECUTE ON FUNCTION public.upsert_user_preference(text, text) TO authenticated;
