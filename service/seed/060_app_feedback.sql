-- App reviews for the about screen's "Wall of Love": three five-star reviews with words, one
-- five-star review without any and a four-star one (neither of those two is on the wall).
INSERT INTO public.app_feedbacks (user_id, rating, feedback, platform, created_at) VALUES
    ('00000000-0000-4000-a000-000000000001', 5, 'Daily practice sets kept me on track for the whole syllabus.',
     'desktop', now() - interval '40 days'),
    ('00000000-0000-4000-a000-000000000002', 5, 'Past papers with explanations in both languages: exactly what I needed.',
     'desktop', now() - interval '12 days'),
    ('00000000-0000-4000-a000-000000000008', 5, '  Mock exams every Saturday made the real one feel familiar.  ',
     'desktop', now() - interval '3 days'),
    ('00000000-0000-4000-a000-000000000006', 5, NULL, 'desktop', now() - interval '2 days'),
    ('00000000-0000-4000-a000-000000000005', 4, 'Good questions, more mock exams please.', 'desktop',
     now() - interval '1 day');
