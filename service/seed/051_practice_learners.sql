-- Demo learners of practice (service/README.md lists them):
--   practice.newcomer  finished profile and interests, never practised (lesson 9101 shows 10 free of 120)
--   returning.student  answered the free questions of lesson 9101 yesterday, three of them wrong
--   quota.student      has answered 18 of the 20 questions of today's free quota (lesson 9103)
--   practice.enrolled  enrolled in course 5: every question of lessons 9101 and 9102, no daily limit
INSERT INTO auth.users (id, email, provider, raw_user_meta_data, created_at) VALUES
    ('00000000-0000-4000-a000-000000000021', 'practice.newcomer@korvana.local', 'google',
     '{"full_name": "Asha Tamang"}', now() - interval '3 days'),
    ('00000000-0000-4000-a000-000000000022', 'returning.student@korvana.local', 'google',
     '{"full_name": "Bikash Shrestha"}', now() - interval '60 days'),
    ('00000000-0000-4000-a000-000000000023', 'quota.student@korvana.local', 'google',
     '{"full_name": "Chandra Magar"}', now() - interval '30 days'),
    ('00000000-0000-4000-a000-000000000024', 'practice.enrolled@korvana.local', 'google',
     '{"full_name": "Deepa Karki"}', now() - interval '120 days')
ON CONFLICT DO NOTHING;

INSERT INTO public."user" (id, username, phone_number, school, dob, gender, location_province, location_district,
                           education_level, current_status, has_completed_onboarding, is_active, role, created_by)
VALUES
    ('00000000-0000-4000-a000-000000000021', 'Asha Tamang', '9812000021', 'Tri-Chandra Campus', '2001-05-17', 'female',
     'Bagmati Province', 'Kathmandu', 'Bachelor', 'Student', true, true, 'student',
     '00000000-0000-4000-a000-000000000021'),
    ('00000000-0000-4000-a000-000000000022', 'Bikash Shrestha', '9812000022', 'Ratna Rajya Campus', '1997-11-02',
     'male', 'Bagmati Province', 'Lalitpur', 'Master', 'Job Seeker', true, true, 'student',
     '00000000-0000-4000-a000-000000000022'),
    ('00000000-0000-4000-a000-000000000023', 'Chandra Magar', '9812000023', 'Prithvi Narayan Campus', '1999-08-08',
     'male', 'Gandaki Province', 'Kaski', 'Bachelor', 'Student', true, true, 'student',
     '00000000-0000-4000-a000-000000000023'),
    ('00000000-0000-4000-a000-000000000024', 'Deepa Karki', '9812000024', 'Mahendra Morang Campus', '1995-02-20',
     'female', 'Koshi Province', 'Morang', 'Master', 'Working', true, true, 'student',
     '00000000-0000-4000-a000-000000000024')
ON CONFLICT DO NOTHING;

INSERT INTO public.course_enrollment (user_id, course_id, enrollment_date, expiry_date, is_active, pricing_tier_id)
SELECT '00000000-0000-4000-a000-000000000024', 5, now() - interval '100 days', now() + interval '265 days', true,
       (SELECT t.id FROM public.course_pricing_tiers t WHERE t.course_id = 5 ORDER BY t."order" LIMIT 1);

INSERT INTO public.user_selected_category (user_id, category_id) VALUES
    ('00000000-0000-4000-a000-000000000021', 3), ('00000000-0000-4000-a000-000000000022', 3),
    ('00000000-0000-4000-a000-000000000023', 3), ('00000000-0000-4000-a000-000000000024', 3)
ON CONFLICT DO NOTHING;

-- The returning student's round of yesterday: questions 1-10 of lesson 9101; 3, 6 and 9 wrong.
INSERT INTO public.practice_attempt (user_id, question_id, selected_answer_id, is_correct, time_seconds, attempt_type,
                                     created_at)
SELECT '00000000-0000-4000-a000-000000000022', q.id,
       (SELECT a.id FROM public.answer a WHERE a.question_id = q.id AND a.is_correct = (q.sort_order % 3 <> 0)
        ORDER BY a.sort_order LIMIT 1),
       q.sort_order % 3 <> 0, 20 + q.sort_order, 'standard', now() - interval '1 day' + q.sort_order * interval '1 minute'
FROM public.question q WHERE q.lesson_id = 9101 AND q.sort_order BETWEEN 1 AND 10;

-- The quota student's questions of today: 1-18 of lesson 9103, one of them answered twice.
INSERT INTO public.practice_attempt (user_id, question_id, selected_answer_id, is_correct, time_seconds, attempt_type,
                                     created_at)
SELECT '00000000-0000-4000-a000-000000000023', q.id,
       (SELECT a.id FROM public.answer a WHERE a.question_id = q.id ORDER BY a.sort_order LIMIT 1), true, 15,
       'standard', now() - interval '20 minutes' + q.sort_order * interval '30 seconds'
FROM public.question q
CROSS JOIN LATERAL generate_series(1, CASE WHEN q.sort_order = 1 THEN 2 ELSE 1 END)
WHERE q.lesson_id = 9103 AND q.sort_order BETWEEN 1 AND 18;

-- Progress and mistakes as the submissions would have left them.
INSERT INTO public.user_question_progress (user_id, question_id, answer_count, correct_count, last_answer_id,
                                           last_is_correct, last_answered_at)
SELECT DISTINCT ON (a.user_id, a.question_id) a.user_id, a.question_id,
       count(*) OVER w, count(*) FILTER (WHERE a.is_correct) OVER w, a.selected_answer_id, a.is_correct, a.created_at
FROM public.practice_attempt a
WHERE a.user_id IN ('00000000-0000-4000-a000-000000000022', '00000000-0000-4000-a000-000000000023')
WINDOW w AS (PARTITION BY a.user_id, a.question_id)
ORDER BY a.user_id, a.question_id, a.created_at DESC
ON CONFLICT DO NOTHING;
INSERT INTO public.user_mistake (user_id, question_id, entered_at, last_wrong_at, last_selected_answer_id)
SELECT a.user_id, a.question_id, a.created_at, a.created_at, a.selected_answer_id
FROM public.practice_attempt a
WHERE a.user_id = '00000000-0000-4000-a000-000000000022' AND NOT a.is_correct
ON CONFLICT DO NOTHING;

-- Demo settings of the quota: 20 questions a day, days of the exams' time zone.
INSERT INTO public.app_settings (key, value, platform, priority) VALUES
    ('practice.daily_question_limit', '20', 'all', 0),
    ('practice.exam_time_zone', '"Asia/Kathmandu"', 'all', 0);
