-- Public figures of the service for the about screen. Counts span all users, hence definer rights;
-- only totals leave the function. Questions and study notes are counted from the content tables,
-- whose migration replaces this function when they arrive.
CREATE OR REPLACE FUNCTION public.get_app_overview_stats() RETURNS jsonb
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public AS $$
    SELECT jsonb_build_object(
        'live_courses', (SELECT count(*) FROM public.course c JOIN public.category k ON k.id = c.category_id
                         WHERE c.deleted_at IS NULL AND NOT c.is_hidden AND NOT c.is_coming_soon
                           AND k.visibility AND k.deleted_at IS NULL),
        'questions', 0,
        'study_notes', 0,
        'happy_students', (SELECT count(*) FROM public."user" u
                           WHERE u.role = 'student' AND u.is_active AND u.has_completed_onboarding),
        -- the day the first account was opened
        'trusted_since', (SELECT to_char(min(a.created_at) AT TIME ZONE 'UTC', 'YYYY-MM-DD') FROM auth.users a))
$$;
GRANT EXECUTE ON FUNCTION public.get_app_overview_stats() TO authenticated;
