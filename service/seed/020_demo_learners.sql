-- Demo users at every stage of the way in (service/README.md lists them). Google accounts appear in
-- the local account chooser; password accounts have a password.<email> setting in config/service.conf.
-- Rows a developer's database may already hold (interests chosen while trying the app) are kept.

-- The first accounts' profiles, in the values the onboarding form offers.
UPDATE public."user" SET gender = 'male', location_province = 'Bagmati Province', current_status = 'Working'
WHERE id = '00000000-0000-4000-a000-000000000001';
UPDATE public."user" SET gender = 'female', location_province = 'Bagmati Province', current_status = 'Working'
WHERE id = '00000000-0000-4000-a000-000000000002';
UPDATE public."user" SET gender = 'female', location_province = 'Gandaki Province'
WHERE id = '00000000-0000-4000-a000-000000000003';

INSERT INTO auth.users (id, email, provider, raw_user_meta_data) VALUES
    -- signed in once, stopped in the middle of the profile form
    ('00000000-0000-4000-a000-000000000005', 'started.student@korvana.local', 'google', '{"full_name": "Maya Gurung"}'),
    -- profile done, no interests chosen yet
    ('00000000-0000-4000-a000-000000000006', 'onboarded.student@korvana.local', 'google', '{"full_name": "Ram Thapa"}'),
    -- paying learner with valid enrollments (one expiring within the week, one that never expires)
    ('00000000-0000-4000-a000-000000000007', 'enrolled.student@korvana.local', 'google',
     '{"full_name": "Gita Adhikari"}'),
    -- former learner: an expired enrollment, a switched-off one and a deleted one
    ('00000000-0000-4000-a000-000000000008', 'expired.student@korvana.local', 'google', '{"full_name": "Hari Karki"}'),
    -- a fully set-up student with a password (password sign-in must refuse the role)
    ('00000000-0000-4000-a000-000000000009', 'student@korvana.local', 'email', '{"full_name": "Bina Rai"}')
ON CONFLICT DO NOTHING;

INSERT INTO public."user" (id, username, phone_number, school, dob, gender, location_province, location_district,
                           education_level, current_status, has_completed_onboarding, is_active, role, created_by)
VALUES
    ('00000000-0000-4000-a000-000000000005', 'Maya Gurung', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
     false, true, 'student', '00000000-0000-4000-a000-000000000005'),
    ('00000000-0000-4000-a000-000000000006', 'Ram Thapa', '9812345678', 'Prithvi Narayan Campus', '1998-09-21', 'male',
     'Gandaki Province', 'Kaski', 'Bachelor', 'Job Seeker', true, true, 'student',
     '00000000-0000-4000-a000-000000000006'),
    ('00000000-0000-4000-a000-000000000007', 'Gita Adhikari', '9761234567', 'Padma Kanya Campus', '1996-03-02',
     'female', 'Bagmati Province', 'Kathmandu', 'Master', 'Preparing full-time', true, true, 'student',
     '00000000-0000-4000-a000-000000000007'),
    ('00000000-0000-4000-a000-000000000008', 'Hari Karki', '9801122334', '', '1994-12-12', 'male',
     'Koshi Province', 'Jhapa', '+2', 'Working', true, true, 'student', '00000000-0000-4000-a000-000000000008'),
    ('00000000-0000-4000-a000-000000000009', 'Bina Rai', '9745566778', 'Mahendra Multiple Campus', '2001-07-07',
     'female', 'Lumbini Province', 'Dang', 'Bachelor', 'Student', true, true, 'student',
     '00000000-0000-4000-a000-000000000009')
ON CONFLICT DO NOTHING;

-- Interests, so these users pass straight to the main area on a fresh installation.
INSERT INTO public.user_selected_category (user_id, category_id) VALUES
    ('00000000-0000-4000-a000-000000000001', 2), ('00000000-0000-4000-a000-000000000001', 6),
    ('00000000-0000-4000-a000-000000000002', 3), ('00000000-0000-4000-a000-000000000002', 11),
    ('00000000-0000-4000-a000-000000000007', 2), ('00000000-0000-4000-a000-000000000007', 6),
    ('00000000-0000-4000-a000-000000000007', 9),
    ('00000000-0000-4000-a000-000000000008', 3), ('00000000-0000-4000-a000-000000000008', 7),
    ('00000000-0000-4000-a000-000000000009', 4), ('00000000-0000-4000-a000-000000000009', 12)
ON CONFLICT DO NOTHING;

-- Enrollments, timed from when the seed is applied.
INSERT INTO public.course_enrollment (user_id, course_id, enrollment_date, expiry_date, is_active, deleted_at)
VALUES
    ('00000000-0000-4000-a000-000000000007', 1, now() - interval '60 days', now() + interval '120 days', true, NULL),
    ('00000000-0000-4000-a000-000000000007', 14, now() - interval '87 days', now() + interval '3 days', true, NULL),
    ('00000000-0000-4000-a000-000000000007', 23, now() - interval '200 days', NULL, true, NULL),
    -- a hidden course, open to its enrolled students
    ('00000000-0000-4000-a000-000000000007', 39, now() - interval '30 days', now() + interval '300 days', true, NULL),
    ('00000000-0000-4000-a000-000000000008', 5, now() - interval '100 days', now() - interval '10 days', true, NULL),
    ('00000000-0000-4000-a000-000000000008', 9, now() - interval '20 days', now() + interval '70 days', false, NULL),
    ('00000000-0000-4000-a000-000000000008', 18, now() - interval '20 days', now() + interval '70 days', true,
     now() - interval '5 days');
UPDATE public.course_enrollment e SET pricing_tier_id = (
    SELECT t.id FROM public.course_pricing_tiers t WHERE t.course_id = e.course_id AND t."order" = 0)
WHERE e.course_id <> 23;

-- Votes for announced courses.
INSERT INTO public.course_vote (course_id, user_id) VALUES
    (4, '00000000-0000-4000-a000-000000000003'), (22, '00000000-0000-4000-a000-000000000003'),
    (4, '00000000-0000-4000-a000-000000000007'), (17, '00000000-0000-4000-a000-000000000007'),
    (4, '00000000-0000-4000-a000-000000000008'), (35, '00000000-0000-4000-a000-000000000009')
ON CONFLICT DO NOTHING;

-- Accounts opened over the past months, the first well before the others.
UPDATE auth.users SET created_at = now() - interval '400 days' WHERE id = '00000000-0000-4000-a000-000000000001';
UPDATE auth.users SET created_at = now() - (20 + right(id::text, 1)::integer * 15) * interval '1 day'
WHERE id::text ~ '^00000000-0000-4000-a000-00000000000[2-9]$' AND id <> '00000000-0000-4000-a000-000000000004';
