-- The demo catalogue: courses across the category tree (free and paid, coming soon, hidden, one in
-- a hidden category, one deleted), their pricing tiers, promotions in every state, and the video
-- placements of the screens. Images are in the "kor-vana" bucket (seed/storage, made by
-- seed/make-demo-images). Times are relative to when the seed is applied.
INSERT INTO public.course (id, category_id, title, sub_title, tags, image_path, price, original_price, is_free,
                           is_coming_soon, is_hidden, is_gorkhapattra, sort_order)
SELECT id, category_id, jsonb_build_object('en', en, 'np', np), jsonb_build_object('en', sub_en), tags::jsonb,
       'courses/' || slug || '.png', price, original_price, price = 0, soon, hidden, id = 37, sort_order
FROM (VALUES
    -- Section Officer
    (1, 2, 'section-officer-complete', 'Section Officer Complete Preparation', 'शाखा अधिकृत पूर्ण तयारी',
     'Every paper of the written exam', '["PSC", "Officer"]', 2499, 3999, false, false, 1),
    (2, 2, 'so-governance', 'Section Officer Second Paper: Governance', 'शाखा अधिकृत दोस्रो पत्र: सुशासन',
     'Public administration and governance', '["PSC", "Paper II"]', 1499, NULL, false, false, 2),
    (3, 2, 'constitution-essentials', 'Constitution of Nepal Essentials', 'नेपालको संविधान: सार',
     'Free primer for every PSC exam', '["PSC", "Free"]', 0, NULL, false, false, 3),
    (4, 2, 'so-interview', 'Section Officer Interview Guide', 'शाखा अधिकृत अन्तर्वार्ता',
     'Announced: vote to bring it sooner', '["PSC", "Interview"]', 999, NULL, true, false, 4),
    -- Nayab Subba
    (5, 3, 'nayab-subba-complete', 'Nayab Subba Complete Course', 'नायब सुब्बा पूर्ण कोर्स',
     'Notes, questions and model sets', '["PSC"]', 1999, 2999, false, false, 5),
    (6, 3, 'nayab-subba-mock', 'Nayab Subba Mock Tests', 'नायब सुब्बा नमुना परीक्षा',
     'Timed model sets', '["PSC", "Mock"]', 799, NULL, false, false, 6),
    (7, 3, 'gk-nayab-subba', 'General Knowledge for Nayab Subba', 'नायब सुब्बाका लागि सामान्य ज्ञान',
     'History, geography and current affairs', '["GK", "Free"]', 0, NULL, false, false, 7),
    (8, 3, 'office-management', 'Nayab Subba Office Management', 'कार्यालय व्यवस्थापन',
     'Announced for the next intake', '["PSC"]', 699, NULL, true, false, 8),
    -- Kharidar
    (9, 4, 'kharidar-complete', 'Kharidar Complete Course', 'खरिदार पूर्ण कोर्स',
     'From syllabus to exam day', '["PSC"]', 1499, 1999, false, false, 9),
    (10, 4, 'kharidar-practice', 'Kharidar Practice Sets', 'खरिदार अभ्यास सेट',
     'Free practice for beginners', '["PSC", "Free"]', 0, NULL, false, false, 10),
    (11, 4, 'nepali-grammar', 'Kharidar Nepali Grammar', 'खरिदार नेपाली व्याकरण',
     'Grammar and composition', '["Nepali"]', 499, NULL, false, false, 11),
    -- Public Service Commission (top level)
    (12, 1, 'weekly-exams-pass', 'Weekly Exams Pass', 'साप्ताहिक परीक्षा पास',
     'Every weekly live exam, all year', '["Exam"]', 299, 499, false, false, 12),
    (13, 1, 'current-affairs', 'Current Affairs Monthly', 'मासिक समसामयिक',
     'The month in brief', '["GK", "Free"]', 0, NULL, false, false, 13),
    -- Nepal Rastra Bank
    (14, 6, 'nrb-assistant', 'NRB Assistant Preparation', 'राष्ट्र बैंक सहायक तयारी',
     'Assistant level, both papers', '["Banking", "NRB"]', 2999, 4499, false, false, 14),
    (15, 6, 'nrb-economics', 'NRB Officer Economics', 'राष्ट्र बैंक अधिकृत अर्थशास्त्र',
     'Micro, macro and monetary economics', '["Banking", "Economics"]', 3499, NULL, false, false, 15),
    (16, 6, 'banking-awareness', 'Banking Awareness Basics', 'बैंकिङ सचेतना',
     'Free introduction to banking', '["Banking", "Free"]', 0, NULL, false, false, 16),
    (17, 6, 'nrb-interview', 'NRB Officer Interview', 'राष्ट्र बैंक अन्तर्वार्ता',
     'Announced', '["Banking", "Interview"]', 1499, NULL, true, false, 17),
    -- Commercial banks
    (18, 7, 'bank-assistant', 'Commercial Bank Assistant', 'वाणिज्य बैंक सहायक',
     'Full course for assistant posts', '["Banking"]', 1799, 2499, false, false, 18),
    (19, 7, 'quant-aptitude', 'Quantitative Aptitude for Banks', 'बैंकका लागि गणितीय अभियोग्यता',
     'Shortcuts and drills', '["Banking", "Maths"]', 999, NULL, false, false, 19),
    (20, 7, 'bank-reasoning', 'Reasoning for Bank Exams', 'बैंक परीक्षाका लागि तार्किक क्षमता',
     'Free reasoning drills', '["Banking", "Free"]', 0, NULL, false, false, 20),
    (21, 7, 'bank-english', 'English for Bank Exams', 'बैंक परीक्षाका लागि अंग्रेजी',
     'Grammar, vocabulary and comprehension', '["Banking", "English"]', 699, NULL, false, false, 21),
    (22, 7, 'bank-teller', 'Bank Teller Fast Track', 'बैंक टेलर फास्ट ट्र्याक',
     'Announced', '["Banking"]', 1299, NULL, true, false, 22),
    -- Teacher Service Commission
    (23, 9, 'tsc-primary', 'TSC Primary Teacher Complete', 'प्राथमिक शिक्षक पूर्ण तयारी',
     'Both papers of the primary level', '["TSC"]', 1999, 2499, false, false, 23),
    (24, 9, 'child-development', 'Child Development and Pedagogy', 'बाल विकास र शिक्षण विधि',
     'Free for every teacher', '["TSC", "Free"]', 0, NULL, false, false, 24),
    (25, 9, 'tsc-primary-maths', 'TSC Primary Mathematics', 'प्राथमिक गणित',
     'Subject paper', '["TSC", "Maths"]', 899, NULL, false, false, 25),
    (26, 10, 'tsc-secondary', 'TSC Secondary Teacher Complete', 'माध्यमिक शिक्षक पूर्ण तयारी',
     'Both papers of the secondary level', '["TSC"]', 2499, 2999, false, false, 26),
    (27, 10, 'secondary-science', 'Secondary Science Teaching', 'माध्यमिक विज्ञान शिक्षण',
     'Subject paper', '["TSC", "Science"]', 1299, NULL, false, false, 27),
    (28, 10, 'education-act', 'Education Act and Regulations', 'शिक्षा ऐन र नियमावली',
     'Free law primer', '["TSC", "Free"]', 0, NULL, false, false, 28),
    (29, 10, 'tsc-secondary-english', 'TSC Secondary English', 'माध्यमिक अंग्रेजी',
     'Announced', '["TSC", "English"]', 999, NULL, true, false, 29),
    -- Nepal Police
    (30, 11, 'police-constable', 'Nepal Police Constable', 'नेपाल प्रहरी जवान',
     'Written exam preparation', '["Police"]', 999, 1499, false, false, 30),
    (31, 11, 'police-inspector', 'Police Inspector Preparation', 'प्रहरी निरीक्षक तयारी',
     'Officer level', '["Police"]', 2299, NULL, false, false, 31),
    (32, 11, 'police-physical', 'Police Physical Test Guide', 'प्रहरी शारीरिक परीक्षा',
     'Free training plan', '["Police", "Free"]', 0, NULL, false, false, 32),
    -- Engineering
    (33, 12, 'civil-engineering', 'Loksewa Civil Engineering', 'लोकसेवा सिभिल इन्जिनियरिङ',
     'Engineer level, technical papers', '["Engineering"]', 3999, 4999, false, false, 33),
    (34, 12, 'electrical-objective', 'Electrical Engineering Objective', 'विद्युत इन्जिनियरिङ वस्तुगत',
     'Objective questions by topic', '["Engineering"]', 2999, NULL, false, false, 34),
    (35, 12, 'engineering-license', 'Engineering Council License Exam', 'इन्जिनियरिङ लाइसेन्स परीक्षा',
     'Announced', '["Engineering"]', 1999, NULL, true, false, 35),
    (36, 12, 'engineering-maths', 'Engineering Mathematics Refresher', 'इन्जिनियरिङ गणित',
     'Free refresher', '["Engineering", "Free"]', 0, NULL, false, false, 36),
    -- The Gorkhapatra daily lessons
    (37, 1, 'gorkhapatra-daily', 'Gorkhapatra Daily', 'गोरखापत्र दैनिक',
     'A lesson from every day''s paper', '["Daily", "Free"]', 0, NULL, false, false, 0),
    -- Hidden from the public catalogue
    (38, 1, 'question-writer-training', 'Internal: Question Writer Training', 'प्रश्न लेखक तालिम',
     'Staff only', '["Internal"]', 0, NULL, false, true, 38),
    (39, 2, 'so-2081-batch', 'Section Officer 2081 Batch (archived)', 'शाखा अधिकृत २०८१ ब्याच',
     'Closed batch, open to its students', '["PSC"]', 1999, NULL, false, true, 39),
    -- In the hidden "Health Service (draft)" category
    (40, 13, 'health-assistant', 'Health Assistant Preparation', 'हेल्थ असिस्टेन्ट तयारी',
     'Draft', '["Health"]', 1499, NULL, false, false, 40),
    (41, 13, 'staff-nurse', 'Staff Nurse Preparation', 'स्टाफ नर्स तयारी',
     'Draft', '["Health"]', 1499, NULL, true, false, 41)
) AS t(id, category_id, slug, en, np, sub_en, tags, price, original_price, soon, hidden, sort_order);

-- A deleted course, visible to nobody.
INSERT INTO public.course (id, category_id, title, image_path, price, is_free, deleted_at)
VALUES (42, 4, '{"en": "Old Kharidar Course", "np": "पुरानो खरिदार"}', 'courses/kharidar-complete.png', 999, false,
        now() - interval '30 days');

UPDATE public.course SET
    description = jsonb_build_object('en', 'A structured course with notes, practice questions and model sets.',
                                     'np', 'नोट, अभ्यास प्रश्न र नमुना सेटसहितको संरचित कोर्स।'),
    course_includes = '{"en": "Chapter-wise notes\nPractice questions with explanations\nWeekly model sets", "np": "अध्यायगत नोट\nव्याख्यासहित अभ्यास प्रश्न\nसाप्ताहिक नमुना सेट"}',
    learning_outcomes = '{"en": "Cover the whole syllabus\nPractise under exam conditions", "np": "पूरा पाठ्यक्रम\nपरीक्षाको अवस्थामा अभ्यास"}',
    benefits = '{"en": "Full access for the chosen period\nAll future updates included", "np": "छानिएको अवधिभर पूर्ण पहुँच\nभविष्यका सबै अद्यावधिक"}';
UPDATE public.course SET notices = '[{"title": {"en": "New model set", "np": "नयाँ नमुना सेट"},
    "message": {"en": "Model set 12 is out.", "np": "नमुना सेट १२ आएको छ।"}, "type": "info",
    "display_style": "banner", "position": "top", "is_active": true, "dismissible": true}]'
WHERE id IN (1, 5, 14);
-- The catalogue grew over time (the overview's "trusted since" and newest-first lists rely on it).
UPDATE public.course SET created_at = now() - (200 - id * 4) * interval '1 day' WHERE id <= 41;
SELECT setval(pg_get_serial_sequence('public.course', 'id'), 100);

-- Paid courses sell 3, 6 and 12 months; the course's listed price is the 3-month tier (order 0).
-- Course 2 has only the 12-month tier active; course 6 also has a deleted tier.
INSERT INTO public.course_pricing_tiers (course_id, label, price, original_price, duration_days, "order", is_active)
SELECT c.id, t.label::jsonb, CASE WHEN t.ord = 0 THEN c.price ELSE round(c.price * t.factor, -1) - 1 END,
       CASE WHEN c.original_price IS NULL THEN NULL WHEN t.ord = 0 THEN c.original_price
            ELSE round(c.original_price * t.factor, -1) - 1 END,
       t.days, t.ord, NOT (c.id = 2 AND t.ord < 2)
FROM public.course c
CROSS JOIN (VALUES (0, 90, 1.0, '{"en": "3 Months", "np": "३ महिना"}'),
                   (1, 180, 1.6, '{"en": "6 Months", "np": "६ महिना"}'),
                   (2, 365, 2.5, '{"en": "12 Months", "np": "१२ महिना"}')) AS t(ord, days, factor, label)
WHERE NOT c.is_free AND c.deleted_at IS NULL
ORDER BY c.id, t.ord;
INSERT INTO public.course_pricing_tiers (course_id, label, price, duration_days, "order", is_active, deleted_at)
VALUES (6, '{"en": "Lifetime (withdrawn)", "np": "आजीवन"}', 2999, 3650, 3, true, now() - interval '10 days');

-- Promotions: two live, one ended, one used up, one switched off.
INSERT INTO public.promotions (id, title, description, image_path, start_at, end_at, is_active, max_uses, uses_count)
VALUES
    (1, '{"en": "Dashain Offer", "np": "दशैं अफर"}', '{"en": "20% off every plan", "np": "सबै योजनामा २०% छुट"}',
     'promotions/dashain.png', now() - interval '5 days', now() + interval '10 days', true, NULL, 0),
    (2, '{"en": "Engineers'' Week", "np": "इन्जिनियर्स सप्ताह"}', '{"en": "Rs. 500 off", "np": "रु. ५०० छुट"}',
     'promotions/engineers-week.png', now() - interval '1 day', now() + interval '3 days', true, 100, 12),
    (3, '{"en": "Tihar Offer", "np": "तिहार अफर"}', '{"en": "Ended", "np": "सकियो"}',
     'promotions/tihar.png', now() - interval '60 days', now() - interval '45 days', true, NULL, 40),
    (4, '{"en": "First 10 Learners", "np": "पहिला १० जना"}', '{"en": "Used up", "np": "सकियो"}',
     NULL, now() - interval '5 days', now() + interval '20 days', true, 10, 10),
    (5, '{"en": "Paused Offer", "np": "रोकिएको अफर"}', NULL,
     NULL, now() - interval '5 days', now() + interval '20 days', false, NULL, 0);
SELECT setval(pg_get_serial_sequence('public.promotions', 'id'), 100);

INSERT INTO public.promotion_tier_discounts (promotion_id, course_pricing_tier_id, discount_type, discount_value)
SELECT p.promotion_id, t.id, p.kind, p.amount
FROM (VALUES (1, 1, 'percentage', 20), (1, 5, 'percentage', 20), (1, 14, 'percentage', 20),
             (2, 33, 'fixed', 500), (2, 34, 'fixed', 500),
             (3, 9, 'percentage', 30), (4, 18, 'percentage', 50), (5, 23, 'percentage', 25),
             -- two live rows on one course: the larger saving wins on the client
             (2, 14, 'fixed', 300)) AS p(promotion_id, course_id, kind, amount)
JOIN public.course_pricing_tiers t ON t.course_id = p.course_id AND t.deleted_at IS NULL;

-- The course whose checkout grants exam access.
UPDATE public.app_settings SET value = '12' WHERE key = 'exam_only_course_id';

-- Video placements: a guide for every screen key, help videos in three groups, course-specific
-- guides, study material with tags, one without a video and one switched off.
INSERT INTO public.app_video_placements (key, title, description, youtube_video_id, youtube_url, course_id,
                                         placement_group, display_in, sort_order, tag, is_active)
SELECT key, jsonb_build_object('en', en, 'np', np), jsonb_build_object('en', den), vid,
       CASE WHEN vid IS NULL THEN NULL ELSE 'https://www.youtube.com/watch?v=' || vid END,
       course_id, grp, shown, sort_order, tag, active
FROM (VALUES
    ('auth.login_how_to', 'How to sign in', 'कसरी साइन इन गर्ने', 'Sign in with your Google account.', 'kvDemoLogin', NULL::bigint, 'app_tutorial', 'both', 1, NULL, true),
    ('auth.onboarding_how_to', 'Filling in your profile', 'प्रोफाइल भर्ने तरिका', 'The two steps of the profile form.', 'kvDemoOnbrd', NULL, 'app_tutorial', 'both', 2, NULL, true),
    ('auth.interest_selection_how_to', 'Choosing your exams', 'परीक्षा छान्ने तरिका', 'Pick what you are preparing for.', 'kvDemoIntrs', NULL, 'app_tutorial', 'both', 3, NULL, true),
    ('home.main_screen_how_to', 'A tour of the home screen', 'होम स्क्रिनको परिचय', 'Everything on the home screen.', 'kvDemoHome1', NULL, 'app_tutorial', 'both', 4, NULL, true),
    ('home.why_korvana', 'Why Korvana', 'किन कोरभाना', 'How the app helps you prepare.', 'kvDemoWhyKv', NULL, 'features', 'both', 1, NULL, true),
    ('course.whats_included', 'What a course includes', 'कोर्समा के छ', 'Notes, questions and model sets.', 'kvDemoIncl1', NULL, 'features', 'both', 2, NULL, true),
    ('course.whats_included', 'Inside the Section Officer course', 'शाखा अधिकृत कोर्सभित्र', 'This course, paper by paper.', 'kvDemoIncSO', 1, 'features', 'screen', 3, NULL, true),
    ('course.module_feature', 'Working through a module', 'मोड्युल पढ्ने तरिका', 'Lessons, notes and practice.', 'kvDemoModul', NULL, 'features', 'both', 4, NULL, true),
    ('course.past_questions_how_to', 'Past questions', 'विगतका प्रश्न', 'Browse questions by year and paper.', 'kvDemoPastQ', NULL, 'features', 'both', 5, NULL, true),
    ('subjectives.list_how_to', 'Subjective questions', 'विषयगत प्रश्न', 'Read model answers.', 'kvDemoSubjQ', NULL, 'features', 'both', 6, NULL, true),
    ('checkout.whats_included_benefits', 'What you get', 'तपाईंले के पाउनुहुन्छ', 'Everything a plan unlocks.', 'kvDemoBenef', NULL, 'app_tutorial', 'screen', 5, NULL, true),
    ('checkout.how_to_pay', 'How to pay', 'भुक्तानी कसरी गर्ने', 'Scan, pay and upload the screenshot.', 'kvDemoPay01', NULL, 'app_tutorial', 'both', 6, NULL, true),
    ('exam.main_screen_how_to', 'Weekly live exams', 'साप्ताहिक प्रत्यक्ष परीक्षा', 'Register, take the exam, see your rank.', 'kvDemoExam1', NULL, 'features', 'both', 7, NULL, true),
    ('mcq.session_how_to', 'Practising questions', 'प्रश्न अभ्यास', 'Modes, timers and explanations.', 'kvDemoMcq01', NULL, 'app_tutorial', 'both', 7, NULL, true),
    ('settings.main_screen_how_to', 'Your settings', 'तपाईंको सेटिङ', 'Language, theme and subscription.', 'kvDemoSetng', NULL, 'app_tutorial', 'both', 8, NULL, true),
    ('analytics.main_screen_how_to', 'Reading your analytics', 'विश्लेषण बुझ्ने तरिका', 'Streaks, accuracy and rank.', 'kvDemoStats', NULL, 'features', 'both', 8, NULL, true),
    ('about_us.main_screen_how_to', 'About Korvana', 'कोरभानाको बारेमा', 'Who we are.', 'kvDemoAbout', NULL, 'features', 'screen', 9, NULL, true),
    -- only on the help-videos screen
    ('help.notifications', 'Notifications', 'सूचनाहरू', 'What each notification means.', 'kvDemoNotif', NULL, 'app_tutorial', 'help_videos', 9, NULL, true),
    ('help.study_plan', 'Making a study plan', 'अध्ययन योजना', 'Plan your weeks before the exam.', 'kvDemoPlan1', NULL, 'study_guide', 'help_videos', 1, NULL, true),
    ('help.exam_day', 'On the exam day', 'परीक्षाको दिन', 'What to do on the day.', 'kvDemoExDay', NULL, 'exam_tips', 'help_videos', 1, NULL, true),
    -- study material of the Section Officer course: two groups and untagged videos
    ('course.study_material', 'Solving 2080 paper I', '२०८० प्रथम पत्र समाधान', 'Walk-through of the paper.', 'kvDemoSO001', 1, 'study_guide', 'screen', 1, 'past_papers', true),
    ('course.study_material', 'Solving 2079 paper I', '२०७९ प्रथम पत्र समाधान', 'Walk-through of the paper.', 'kvDemoSO002', 1, 'study_guide', 'screen', 2, 'past_papers', true),
    ('course.study_material', 'Time management in the exam', 'परीक्षामा समय व्यवस्थापन', 'Pacing three hours.', 'kvDemoSO003', 1, 'study_guide', 'screen', 3, 'exam_tips', true),
    ('course.study_material', 'Course introduction', 'कोर्स परिचय', 'How this course is organised.', 'kvDemoSO004', 1, 'study_guide', 'screen', 4, NULL, true),
    ('course.study_material', 'Reading the syllabus', 'पाठ्यक्रम बुझ्ने', 'The syllabus, section by section.', 'kvDemoSO005', 1, 'study_guide', 'screen', 5, NULL, true),
    ('course.study_material', 'Not yet uploaded', 'अपलोड हुन बाँकी', 'No video yet.', NULL, 1, 'study_guide', 'screen', 6, NULL, true),
    ('course.study_material', 'Withdrawn video', 'हटाइएको भिडियो', 'Switched off.', 'kvDemoSO007', 1, 'study_guide', 'screen', 7, 'past_papers', false),
    -- study material of the Nayab Subba course and of a hidden course
    ('course.study_material', 'Nayab Subba syllabus', 'नायब सुब्बा पाठ्यक्रम', 'What the exam covers.', 'kvDemoNS001', 5, 'study_guide', 'screen', 1, NULL, true),
    ('course.study_material', 'Office procedures explained', 'कार्यालय कार्यविधि', 'Procedures with examples.', 'kvDemoNS002', 5, 'study_guide', 'screen', 2, 'office_work', true),
    ('course.study_material', 'Batch orientation', 'ब्याच अभिमुखीकरण', 'For the 2081 batch.', 'kvDemoSO81B', 39, 'study_guide', 'screen', 1, NULL, true)
) AS t(key, en, np, den, vid, course_id, grp, shown, sort_order, tag, active);
