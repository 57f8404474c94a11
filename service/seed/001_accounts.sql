-- Demo accounts. Passwords are settings (password.<email>), hashed by the service when it starts;
-- the Google accounts have none and are offered by the local account chooser.
INSERT INTO auth.users (id, email, provider, raw_user_meta_data) VALUES
    ('00000000-0000-4000-a000-000000000001', 'admin@korvana.local', 'email', '{"full_name": "Korvana Admin"}'),
    ('00000000-0000-4000-a000-000000000002', 'reviewer@korvana.local', 'email', '{"full_name": "Store Reviewer"}'),
    ('00000000-0000-4000-a000-000000000003', 'sita.sharma@korvana.local', 'google',
     '{"full_name": "Sita Sharma", "avatar_url": null}'),
    ('00000000-0000-4000-a000-000000000004', 'new.student@korvana.local', 'google', '{"full_name": "Naya Bidyarthi"}');

INSERT INTO public."user" (id, username, phone_number, school, dob, gender, location_province, location_district,
                           education_level, current_status, has_completed_onboarding, is_active, role, created_by)
VALUES
    ('00000000-0000-4000-a000-000000000001', 'Korvana Admin', '9800000001', '', '1990-01-01', 'Male', 'Bagmati',
     'Kathmandu', 'Master', 'Employed', true, true, 'admin', '00000000-0000-4000-a000-000000000001'),
    ('00000000-0000-4000-a000-000000000002', 'google_reviewer', '9800000002', '', '1992-02-02', 'Female', 'Bagmati',
     'Lalitpur', 'Bachelor', 'Employed', true, true, 'google_reviewer', '00000000-0000-4000-a000-000000000002'),
    ('00000000-0000-4000-a000-000000000003', 'Sita Sharma', '9841234567', 'Tribhuvan University', '2000-04-14',
     'Female', 'Gandaki', 'Kaski', 'Bachelor', 'Student', true, true, 'student', '00000000-0000-4000-a000-000000000003');

INSERT INTO public.user_preferences (user_id, theme, language) VALUES
    ('00000000-0000-4000-a000-000000000003', 'system', 'np');
