-- The about screen's "Wall of Love": five-star app reviews that carry words, newest first, under the
-- reviewer's first name only. Each review row stays private to its author; this function hands out
-- just what the wall shows, hence definer rights.
CREATE OR REPLACE FUNCTION public.get_wall_of_love(p_limit integer DEFAULT 20)
RETURNS TABLE (id bigint, first_name text, feedback text, created_at timestamptz)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public AS $$
    SELECT f.id,
           coalesce(nullif(split_part(btrim(coalesce(a.raw_user_meta_data ->> 'full_name', '')), ' ', 1), ''),
                    'A learner'),
           btrim(f.feedback),
           f.created_at
    FROM public.app_feedbacks f
    JOIN auth.users a ON a.id = f.user_id
    WHERE f.rating = 5 AND coalesce(btrim(f.feedback), '') <> ''
    ORDER BY f.created_at DESC, f.id DESC
    LIMIT least(greatest(coalesce(p_limit, 20), 1), 50)
$$;
GRANT EXECUTE ON FUNCTION public.get_wall_of_love(integer) TO authenticated;
