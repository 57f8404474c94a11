-- The procedures of the course content screens: the course tree with per-user access flags and
-- roll-up counts, the counts behind the badges, written questions by lesson and by paper, past
-- papers, past-question analysis notes and reading progress.
--
-- They run with definer rights because counts span content the caller may not read; each first asks
-- can_see_course, which is the course table's read rule, so a course the caller cannot see answers
-- "Course not found" (the tree) or nothing (lists and counts).

CREATE OR REPLACE FUNCTION public.can_see_course(p_course_id bigint) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public AS $$
    SELECT EXISTS (
        SELECT 1 FROM public.course c
        WHERE c.id = p_course_id AND c.deleted_at IS NULL
          AND ((NOT c.is_hidden AND EXISTS (SELECT 1 FROM public.category k WHERE k.id = c.category_id
                                                                            AND k.visibility AND k.deleted_at IS NULL))
               OR public.current_user_has_role('admin')
               OR EXISTS (SELECT 1 FROM public.course_enrollment e
                          WHERE e.course_id = c.id AND e.user_id = auth.uid() AND e.deleted_at IS NULL)))
$$;
GRANT EXECUTE ON FUNCTION public.can_see_course(bigint) TO anon, authenticated;

-- Live nodes of a course reachable from its roots (a node under a deleted one is gone too), with
-- their depth, their ancestors, a key that sorts them depth first in display order, and whether they
-- or an ancestor are free.
CREATE OR REPLACE FUNCTION public.course_tree_nodes(p_course_id bigint)
RETURNS TABLE (id bigint, parent_id bigint, type text, title jsonb, sort_order integer, lesson_id bigint,
    youtube_video_id text, depth integer, free_path boolean, ancestors bigint[], dfs_key bigint[],
    created_at timestamptz)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public AS $$
    WITH RECURSIVE t AS (
        SELECT n.id, n.parent_id, n.type, n.title, n.sort_order, n.lesson_id, n.youtube_video_id, 0 AS depth,
               n.is_free AS free_path, ARRAY[]::bigint[] AS ancestors, ARRAY[n.sort_order::bigint, n.id] AS dfs_key,
               n.created_at
        FROM public.course_hierarchy n
        WHERE n.course_id = p_course_id AND n.parent_id IS NULL AND n.deleted_at IS NULL
        UNION ALL
        SELECT n.id, n.parent_id, n.type, n.title, n.sort_order, n.lesson_id, n.youtube_video_id, t.depth + 1,
               t.free_path OR n.is_free, t.ancestors || t.id, t.dfs_key || ARRAY[n.sort_order::bigint, n.id],
               n.created_at
        FROM public.course_hierarchy n JOIN t ON n.parent_id = t.id
        WHERE n.deleted_at IS NULL AND t.depth < 64
    )
    SELECT * FROM t
$$;
GRANT EXECUTE ON FUNCTION public.course_tree_nodes(bigint) TO anon, authenticated;

-- The course and its tree. A leaf is open as can_open_lesson says (for a leaf without a lesson: the
-- course's content is the caller's, or the leaf or an ancestor is free); a grouping node when it is
-- open itself or any node below it is. `meta` counts a leaf's notes and questions and sums them
-- upwards. The nested answer is written in one pass over the nodes in display order, each subtree's
-- sums coming from one grouping over (leaf, ancestor) pairs, so the work grows with the tree's size.
CREATE OR REPLACE FUNCTION public.get_course_hierarchy_v2(p_course_id bigint) RETURNS jsonb
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = public AS $$
DECLARE
    c public.course;
    access boolean;
    tree text;
    totals jsonb;
BEGIN
    IF NOT public.can_see_course(p_course_id) THEN
        RAISE EXCEPTION 'Course not found' USING ERRCODE = 'P0001';
    END IF;
    SELECT * INTO c FROM public.course WHERE id = p_course_id;
    access := public.has_course_access(p_course_id);

    WITH t AS (
        SELECT n.*, NOT EXISTS (SELECT 1 FROM public.course_hierarchy k
                                WHERE k.parent_id = n.id AND k.deleted_at IS NULL) AS is_leaf
        FROM public.course_tree_nodes(p_course_id) n
    ), leaf AS (
        SELECT t.id, t.ancestors, coalesce(nc.n, 0) AS notes, coalesce(qc.n, 0) AS questions,
               nc.first_mode, nc.first_free,
               -- can_open_lesson, asked only where its answer can differ from this node's own condition:
               -- when that holds, so does can_open_lesson, and when the lesson has no other node the
               -- two are the same
               access OR t.free_path
               OR (t.lesson_id IS NOT NULL
                   AND EXISTS (SELECT 1 FROM public.course_hierarchy o
                               WHERE o.lesson_id = t.lesson_id AND o.id <> t.id AND o.deleted_at IS NULL)
                   AND public.can_open_lesson(t.lesson_id)) AS open
        FROM t
        LEFT JOIN LATERAL (
            SELECT count(*) AS n, (array_agg(x.content_mode ORDER BY x.created_at, x.id))[1] AS first_mode,
                   (array_agg(x.is_free ORDER BY x.created_at, x.id))[1] AS first_free
            FROM public.note x WHERE x.lesson_id = t.lesson_id AND x.deleted_at IS NULL
        ) nc ON t.lesson_id IS NOT NULL
        LEFT JOIN LATERAL (
            SELECT count(*) AS n FROM public.question q WHERE q.lesson_id = t.lesson_id AND q.deleted_at IS NULL
        ) qc ON t.lesson_id IS NOT NULL
        WHERE t.is_leaf
    ), sums AS (
        SELECT a.id, sum(l.notes)::integer AS notes, sum(l.questions)::integer AS questions, bool_or(l.open) AS any_open
        FROM leaf l CROSS JOIN LATERAL unnest(l.ancestors || l.id) a(id)
        GROUP BY a.id
    ), rows AS (
        SELECT t.dfs_key, t.depth, t.is_leaf,
               lag(t.id) OVER w AS prev_id, t.parent_id,
               coalesce(lead(t.depth) OVER w, 0) AS next_depth,
               jsonb_strip_nulls(jsonb_build_object(
                   'id', t.id::text,
                   'type', t.type,
                   'title', t.title,
                   'is_accessible', CASE WHEN t.is_leaf THEN l.open ELSE access OR t.free_path OR s.any_open END,
                   'meta', jsonb_build_object('notes_count', coalesce(s.notes, 0),
                                              'questions_count', coalesce(s.questions, 0)),
                   'resource', CASE WHEN t.lesson_id IS NULL THEN NULL
                                    ELSE jsonb_build_object(
                                        'id', t.lesson_id::text,
                                        'is_free', coalesce(l.first_free, false) OR t.free_path,
                                        'content_type', l.first_mode,
                                        'youtube_video_id', t.youtube_video_id) END))::text AS obj
        FROM t LEFT JOIN leaf l ON l.id = t.id LEFT JOIN sums s ON s.id = t.id
        WINDOW w AS (ORDER BY t.dfs_key)
    )
    SELECT '[' || coalesce(string_agg(
               CASE WHEN r.prev_id IS NULL OR r.prev_id = r.parent_id THEN '' ELSE ',' END
               || CASE WHEN r.is_leaf THEN r.obj ELSE left(r.obj, -1) || ', "children": [' END
               || repeat(']}', greatest(r.depth - r.next_depth, 0)),
               '' ORDER BY r.dfs_key), '') || ']'
      INTO tree
    FROM rows r;

    SELECT jsonb_build_object(
               'notes_count', coalesce(sum((e->'meta'->>'notes_count')::integer), 0),
               'questions_count', coalesce(sum((e->'meta'->>'questions_count')::integer), 0))
      INTO totals
    FROM jsonb_array_elements(tree::jsonb) e;

    RETURN jsonb_build_object('course', jsonb_build_object(
        'id', c.id,
        'title', c.title,
        'sub_title', c.sub_title,
        'description', c.description,
        'course_includes', c.course_includes,
        'learning_outcomes', c.learning_outcomes,
        'image_path', c.image_path,
        'is_free', c.is_free,
        'price', c.price,
        'meta', totals,
        'children', tree::jsonb));
END
$$;
GRANT EXECUTE ON FUNCTION public.get_course_hierarchy_v2(bigint) TO anon, authenticated;

-- Lesson entities of a course's live tree.
CREATE OR REPLACE FUNCTION public.course_lesson_ids(p_course_id bigint) RETURNS bigint[]
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public AS $$
    SELECT coalesce(array_agg(DISTINCT t.lesson_id) FILTER (WHERE t.lesson_id IS NOT NULL), '{}')
    FROM public.course_tree_nodes(p_course_id) t
$$;
GRANT EXECUTE ON FUNCTION public.course_lesson_ids(bigint) TO anon, authenticated;

-- Past multiple-choice questions of a course: the total, per lesson, and per category.
CREATE OR REPLACE FUNCTION public.get_past_question_counts(p_course_id bigint) RETURNS jsonb
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = public AS $$
DECLARE
    result jsonb;
BEGIN
    IF NOT public.can_see_course(p_course_id) THEN
        RETURN jsonb_build_object('total', 0, 'stats_per_lesson', '{}'::jsonb,
            'stats', jsonb_build_object('by_year', '{}'::jsonb, 'by_commission', '{}'::jsonb,
                                        'by_level', '{}'::jsonb, 'by_sector', '{}'::jsonb, 'by_org', '{}'::jsonb));
    END IF;
    WITH pq AS (
        SELECT q.* FROM public.question q
        WHERE q.course_id = p_course_id AND q.is_past_question AND q.deleted_at IS NULL
    ), by_field AS (
        SELECT f.name, coalesce(jsonb_object_agg(f.value, f.n) FILTER (WHERE f.value IS NOT NULL), '{}'::jsonb) AS m
        FROM (
            SELECT 'by_year' AS name, past_exam_year AS value, count(*) AS n FROM pq GROUP BY past_exam_year
            UNION ALL SELECT 'by_commission', past_commission, count(*) FROM pq GROUP BY past_commission
            UNION ALL SELECT 'by_level', past_level, count(*) FROM pq GROUP BY past_level
            UNION ALL SELECT 'by_sector', past_service_sector, count(*) FROM pq GROUP BY past_service_sector
            UNION ALL SELECT 'by_org', past_org_code, count(*) FROM pq GROUP BY past_org_code
        ) f GROUP BY f.name
    )
    SELECT jsonb_build_object(
        'total', (SELECT count(*) FROM pq),
        'stats_per_lesson', (SELECT coalesce(jsonb_object_agg(s.lesson_id::text, s.n), '{}'::jsonb)
                             FROM (SELECT lesson_id, count(*) AS n FROM pq WHERE lesson_id IS NOT NULL
                                   GROUP BY lesson_id) s),
        'stats', jsonb_build_object(
            'by_year', coalesce((SELECT m FROM by_field WHERE name = 'by_year'), '{}'::jsonb),
            'by_commission', coalesce((SELECT m FROM by_field WHERE name = 'by_commission'), '{}'::jsonb),
            'by_level', coalesce((SELECT m FROM by_field WHERE name = 'by_level'), '{}'::jsonb),
            'by_sector', coalesce((SELECT m FROM by_field WHERE name = 'by_sector'), '{}'::jsonb),
            'by_org', coalesce((SELECT m FROM by_field WHERE name = 'by_org'), '{}'::jsonb)))
      INTO result;
    RETURN result;
END
$$;
GRANT EXECUTE ON FUNCTION public.get_past_question_counts(bigint) TO anon, authenticated;

-- Written questions per lesson of a course, by source.
CREATE OR REPLACE FUNCTION public.get_subjective_question_counts(p_course_id bigint) RETURNS jsonb
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public AS $$
    WITH lessons AS (
        SELECT unnest(public.course_lesson_ids(p_course_id)) AS lesson_id WHERE public.can_see_course(p_course_id)
    ), per AS (
        SELECT l.lesson_id, count(*) AS total,
               count(*) FILTER (WHERE s.source_type = 'PAST_EXAM') AS past_exam,
               count(*) FILTER (WHERE s.source_type = 'GORKHAPATRA') AS gorkhapatra,
               count(*) FILTER (WHERE s.source_type = 'NORMAL') AS normal
        FROM lessons l JOIN public.subjective_question s
          ON s.course_lesson_ids @> ARRAY[l.lesson_id] AND s.deleted_at IS NULL AND s.visibility
        GROUP BY l.lesson_id
    )
    SELECT jsonb_build_object('stats_per_lesson', coalesce(jsonb_object_agg(per.lesson_id::text,
        jsonb_build_object('total', per.total, 'PAST_EXAM', per.past_exam, 'GORKHAPATRA', per.gorkhapatra,
                           'NORMAL', per.normal)), '{}'::jsonb))
    FROM per
$$;
GRANT EXECUTE ON FUNCTION public.get_subjective_question_counts(bigint) TO anon, authenticated;

-- Past-question analysis notes hung on the nodes of a course (titles only; the text follows the note rule).
CREATE OR REPLACE FUNCTION public.get_past_question_notes(p_course_id bigint)
RETURNS TABLE (note_id text, note_title jsonb, is_free boolean, hierarchy_id text)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public AS $$
    SELECT x.id::text, x.title, x.is_free, x.hierarchy_id::text
    FROM public.note x JOIN public.course_tree_nodes(p_course_id) t ON t.id = x.hierarchy_id
    WHERE x.is_past_question AND x.deleted_at IS NULL AND public.can_see_course(p_course_id)
    ORDER BY x.created_at, x.id
$$;
GRANT EXECUTE ON FUNCTION public.get_past_question_notes(bigint) TO anon, authenticated;

-- The list form of a written question; `is_free` is whether this caller may read it.
CREATE OR REPLACE FUNCTION public.subjective_list_row(s public.subjective_question) RETURNS jsonb
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public AS $$
    SELECT jsonb_build_object(
        'id', s.id, 'question_text', s.question_text, 'marks', s.marks, 'marks_breakdown', s.marks_breakdown,
        'source_type', s.source_type, 'source_name', s.source_name,
        'is_free', public.can_read_subjective(s.is_free, s.course_lesson_ids, s.paper_code),
        'has_answer', (s.answer_content IS NOT NULL AND s.answer_content <> 'null'::jsonb)
                      OR (s.answer_content_html IS NOT NULL AND s.answer_content_html <> 'null'::jsonb),
        'has_markdown', s.has_markdown, 'has_math', s.has_math, 'macro_tags', s.macro_tags,
        'linked_question_ids', s.linked_question_ids, 'lesson_sorting', s.lesson_sorting,
        'paper_section', s.paper_section, 'question_number', s.question_number)
$$;
GRANT EXECUTE ON FUNCTION public.subjective_list_row(public.subjective_question) TO anon, authenticated;

-- Written questions of one lesson of a course, in the lesson's order. A lesson outside the course
-- (or a course the caller cannot see) gives an empty list.
CREATE OR REPLACE FUNCTION public.get_subjective_questions_by_lesson(p_course_id bigint, p_lesson_id bigint)
RETURNS SETOF jsonb
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public AS $$
    SELECT public.subjective_list_row(s) - 'paper_section' - 'question_number'
    FROM public.subjective_question s
    WHERE s.course_lesson_ids @> ARRAY[p_lesson_id] AND s.deleted_at IS NULL AND s.visibility
      AND public.can_see_course(p_course_id)
      AND p_lesson_id = ANY (public.course_lesson_ids(p_course_id))
    ORDER BY coalesce((s.lesson_sorting->>p_lesson_id::text)::numeric, 999), s.id
$$;
GRANT EXECUTE ON FUNCTION public.get_subjective_questions_by_lesson(bigint, bigint) TO anon, authenticated;

-- Written questions of one paper of a course, by section and number.
CREATE OR REPLACE FUNCTION public.get_subjective_questions_by_paper_v1(p_course_id bigint, p_paper_code text)
RETURNS SETOF jsonb
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public AS $$
    SELECT public.subjective_list_row(s)
    FROM public.subjective_question s JOIN public.past_paper pp ON pp.paper_code = s.paper_code
    WHERE pp.paper_code = p_paper_code AND pp.course_id = p_course_id AND pp.deleted_at IS NULL
      AND s.deleted_at IS NULL AND s.visibility AND public.can_see_course(p_course_id)
    ORDER BY s.paper_section NULLS LAST, length(s.question_number), s.question_number, s.id
$$;
GRANT EXECUTE ON FUNCTION public.get_subjective_questions_by_paper_v1(bigint, text) TO anon, authenticated;

-- The papers of a course with their question counts, counted from the questions carrying the code.
CREATE OR REPLACE FUNCTION public.get_past_papers_by_course_v1(p_course_id bigint)
RETURNS TABLE (paper_code text, paper_number integer, subject_or_group text, commission text, exam_year text,
    level text, service_sector text, raw_citation text, objective_count integer, subjective_count integer)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public AS $$
    SELECT pp.paper_code, coalesce(pp.paper_number, 1), pp.subject_or_group, pp.commission, pp.exam_year, pp.level,
           pp.service_sector, pp.raw_citation,
           (SELECT count(*)::integer FROM public.question q
            WHERE q.paper_code = pp.paper_code AND q.course_id = pp.course_id AND q.deleted_at IS NULL),
           (SELECT count(*)::integer FROM public.subjective_question s
            WHERE s.paper_code = pp.paper_code AND s.deleted_at IS NULL AND s.visibility)
    FROM public.past_paper pp
    WHERE pp.course_id = p_course_id AND pp.deleted_at IS NULL AND public.can_see_course(p_course_id)
    ORDER BY coalesce(pp.paper_number, 1), pp.paper_code
$$;
GRANT EXECUTE ON FUNCTION public.get_past_papers_by_course_v1(bigint) TO anon, authenticated;

-- The caller's reading of the given questions: question id → is_read, total_reading_time_seconds.
-- Questions never read are left out.
CREATE OR REPLACE FUNCTION public.get_subjective_reading_progress(p_question_ids bigint[]) RETURNS jsonb
LANGUAGE sql STABLE SECURITY INVOKER SET search_path = public AS $$
    SELECT coalesce(jsonb_object_agg(r.question_id::text, jsonb_build_object(
               'is_read', r.total_reading_time_seconds > 0,
               'total_reading_time_seconds', r.total_reading_time_seconds)), '{}'::jsonb)
    FROM public.subjective_reading_progress r
    WHERE r.user_id = auth.uid() AND r.question_id = ANY (coalesce(p_question_ids, '{}'))
$$;
GRANT EXECUTE ON FUNCTION public.get_subjective_reading_progress(bigint[]) TO authenticated;

-- Adds one reading period of the caller (taken from the token alone) to a question they may read.
-- A period below one second or above a day is refused; lesson and course are kept when they exist.
CREATE OR REPLACE FUNCTION public.upsert_subjective_reading_progress(p_question_id bigint, p_lesson_id bigint DEFAULT NULL,
    p_course_id bigint DEFAULT NULL, p_reading_time integer DEFAULT NULL) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public AS $$
DECLARE
    caller uuid := auth.uid();
    q public.subjective_question;
    total bigint;
BEGIN
    IF caller IS NULL THEN
        RAISE EXCEPTION 'Sign in to record reading time' USING ERRCODE = '42501';
    END IF;
    IF p_reading_time IS NULL OR p_reading_time < 1 OR p_reading_time > 86400 THEN
        RAISE EXCEPTION 'Reading time must be between 1 and 86400 seconds' USING ERRCODE = '22023';
    END IF;
    SELECT * INTO q FROM public.subjective_question s
    WHERE s.id = p_question_id AND s.deleted_at IS NULL AND s.visibility;
    IF NOT FOUND OR NOT public.can_read_subjective(q.is_free, q.course_lesson_ids, q.paper_code) THEN
        RAISE EXCEPTION 'This question is not available to you' USING ERRCODE = '42501';
    END IF;
    INSERT INTO public.subjective_reading_progress AS r
        (user_id, question_id, lesson_id, course_id, total_reading_time_seconds, reading_count)
    VALUES (caller, p_question_id,
            (SELECT l.id FROM public.lesson l WHERE l.id = p_lesson_id),
            (SELECT c.id FROM public.course c WHERE c.id = p_course_id),
            p_reading_time, 1)
    ON CONFLICT (user_id, question_id) DO UPDATE
        SET total_reading_time_seconds = r.total_reading_time_seconds + EXCLUDED.total_reading_time_seconds,
            reading_count = r.reading_count + 1,
            lesson_id = coalesce(EXCLUDED.lesson_id, r.lesson_id),
            course_id = coalesce(EXCLUDED.course_id, r.course_id),
            last_read_at = now()
    RETURNING r.total_reading_time_seconds INTO total;
    RETURN jsonb_build_object('question_id', p_question_id, 'total_reading_time_seconds', total);
END
$$;
GRANT EXECUTE ON FUNCTION public.upsert_subjective_reading_progress(bigint, bigint, bigint, integer) TO authenticated;

-- Course figures now that the content tables exist.
CREATE OR REPLACE FUNCTION public.get_course_stats(p_course_id bigint) RETURNS jsonb
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = public AS $$
BEGIN
    IF NOT public.can_see_course(p_course_id) THEN
        RAISE EXCEPTION 'Course not found' USING ERRCODE = 'P0001';
    END IF;
    RETURN jsonb_build_object(
        'videos', (SELECT count(*) FROM public.app_video_placements p
                   WHERE p.course_id = p_course_id AND p.is_active AND p.placement_group = 'study_guide'
                     AND p.youtube_video_id IS NOT NULL),
        'notes', (SELECT count(*) FROM public.note x
                  WHERE x.deleted_at IS NULL AND x.lesson_id = ANY (public.course_lesson_ids(p_course_id))),
        'questions', (SELECT count(*) FROM public.question q WHERE q.course_id = p_course_id AND q.deleted_at IS NULL));
END
$$;

CREATE OR REPLACE FUNCTION public.get_app_overview_stats() RETURNS jsonb
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public AS $$
    SELECT jsonb_build_object(
        'live_courses', (SELECT count(*) FROM public.course c JOIN public.category k ON k.id = c.category_id
                         WHERE c.deleted_at IS NULL AND NOT c.is_hidden AND NOT c.is_coming_soon
                           AND k.visibility AND k.deleted_at IS NULL),
        'questions', (SELECT count(*) FROM public.question q WHERE q.deleted_at IS NULL),
        'study_notes', (SELECT count(*) FROM public.note x WHERE x.deleted_at IS NULL),
        'happy_students', (SELECT count(*) FROM public."user" u
                           WHERE u.role = 'student' AND u.is_active AND u.has_completed_onboarding),
        'trusted_since', (SELECT to_char(min(a.created_at) AT TIME ZONE 'UTC', 'YYYY-MM-DD') FROM auth.users a))
$$;
