-- A catalogue large enough to page through (the public listing takes three pages of 50): more courses
-- in deeper categories under Teacher Service and Engineering, each paid one with one to three plans,
-- and the promotions the checkout shows in every state: one ending within the hour, one starting
-- later, and a fixed discount larger than the price. Times are relative to when the seed is applied.

INSERT INTO public.category (id, parent_id, category_name, image_path, "order", category_data) VALUES
    (15, 9, '{"en": "Primary Paper I", "np": "प्राथमिक प्रथम पत्र"}', 'categories/primary.png', 1, '{"id": 15}'),
    (16, 9, '{"en": "Primary Paper II", "np": "प्राथमिक दोस्रो पत्र"}', 'categories/primary.png', 2, '{"id": 16}'),
    (17, 10, '{"en": "Secondary Subject Papers", "np": "माध्यमिक विषयगत पत्र"}', 'categories/secondary.png', 1,
     '{"id": 17}'),
    (18, 12, '{"en": "Civil", "np": "सिभिल"}', 'categories/engineering.png', 1, '{"id": 18}'),
    (19, 12, '{"en": "Electrical", "np": "विद्युत"}', 'categories/engineering.png', 2, '{"id": 19}'),
    (20, 19, '{"en": "Power Systems", "np": "पावर सिस्टम"}', 'categories/engineering.png', 1, '{"id": 20}'),
    (21, 12, '{"en": "Computer", "np": "कम्प्युटर"}', 'categories/engineering.png', 3, '{"id": 21}')
ON CONFLICT DO NOTHING;

-- Courses 43–126: a topic list per category, every seventh course free. They list after the first
-- catalogue (no sort order), in id order.
INSERT INTO public.course (id, category_id, title, sub_title, tags, image_path, price, original_price, is_free,
                           description, benefits, created_at)
SELECT 42 + n, cat, jsonb_build_object('en', en || ' ' || topic, 'np', np || ' ' || topic),
       jsonb_build_object('en', 'Notes and practice: ' || topic), jsonb_build_array(tag), image,
       CASE WHEN n % 7 = 0 THEN 0 ELSE 499 + (n % 6) * 250 END,
       CASE WHEN n % 7 <> 0 AND n % 4 = 1 THEN 999 + (n % 6) * 400 END,
       n % 7 = 0,
       jsonb_build_object('en', 'A focused course on ' || topic || '.', 'np', topic || ' सम्बन्धी केन्द्रित कोर्स।'),
       CASE WHEN n % 3 = 0 THEN NULL
            ELSE jsonb_build_array(jsonb_build_object('en', 'Chapter-wise notes', 'np', 'अध्यायगत नोट'),
                                   jsonb_build_object('en', 'Timed model sets', 'np', 'समयबद्ध नमुना सेट'),
                                   jsonb_build_object('en', 'Answer explanations', 'np', 'उत्तर व्याख्या')) END,
       now() - (130 - n) * interval '1 day'
FROM (
    SELECT row_number() OVER (ORDER BY g.ord, s.ord)::integer AS n, g.cat, g.en, g.np, g.tag, g.image, s.topic
    FROM (VALUES (1, 15, 'Primary Paper I:', 'प्राथमिक प्रथम पत्र:', 'TSC', 'courses/tsc-primary.png'),
                 (2, 16, 'Primary Paper II:', 'प्राथमिक दोस्रो पत्र:', 'TSC', 'courses/tsc-primary-maths.png'),
                 (3, 17, 'Secondary:', 'माध्यमिक:', 'TSC', 'courses/secondary-science.png'),
                 (4, 18, 'Civil Engineering:', 'सिभिल इन्जिनियरिङ:', 'Engineering', 'courses/civil-engineering.png'),
                 (5, 20, 'Power Systems:', 'पावर सिस्टम:', 'Engineering', 'courses/electrical-objective.png'),
                 (6, 21, 'Computer Engineering:', 'कम्प्युटर इन्जिनियरिङ:', 'Engineering',
                  'courses/engineering-maths.png')) AS g(ord, cat, en, np, tag, image)
    CROSS JOIN (VALUES (1, 'Foundations'), (2, 'Model Set A'), (3, 'Model Set B'), (4, 'Past Papers'),
                       (5, 'Rapid Revision'), (6, 'Law and Policy'), (7, 'Current Affairs'), (8, 'Practice Pack'),
                       (9, 'Interview Guide'), (10, 'Objective Drill'), (11, 'Subjective Answers'),
                       (12, 'Formula Sheet'), (13, 'Mock Exams'), (14, 'Crash Course')) AS s(ord, topic)
) AS t
ON CONFLICT DO NOTHING;

-- Plans: two (90 and 365 days), three (90, 365 and 365 with the interview pack) or one (365) per paid
-- course, the first at the course's listed price; some with a struck-through price.
INSERT INTO public.course_pricing_tiers (course_id, label, price, original_price, duration_days, "order")
SELECT c.id, p.label::jsonb, CASE WHEN p.ord = 0 THEN c.price ELSE round(c.price * p.factor, -1) - 1 END,
       CASE WHEN c.original_price IS NULL THEN NULL WHEN p.ord = 0 THEN c.original_price
            ELSE round(c.original_price * p.factor, -1) END,
       p.days, p.ord
FROM public.course c
JOIN (VALUES (0, 0, 90, 1.0, '{"en": "3 Months", "np": "३ महिना"}'),
             (0, 1, 365, 2.5, '{"en": "12 Months", "np": "१२ महिना"}'),
             (1, 0, 90, 1.0, '{"en": "3 Months", "np": "३ महिना"}'),
             (1, 1, 365, 2.5, '{"en": "12 Months", "np": "१२ महिना"}'),
             (1, 2, 365, 3.2, '{"en": "12 Months + Interview Pack", "np": "१२ महिना + अन्तर्वार्ता"}'),
             (2, 0, 365, 1.0, '{"en": "12 Months", "np": "१२ महिना"}')) AS p(kind, ord, days, factor, label)
  ON p.kind = c.id % 3
WHERE c.id BETWEEN 43 AND 126 AND NOT c.is_free;

-- Promotions of this catalogue: a flash sale ending within the hour, one starting in two days, and a
-- scholarship whose fixed discount is larger than the price (the plan costs nothing).
INSERT INTO public.promotions (id, title, description, image_path, start_at, end_at, is_active, max_uses, uses_count)
VALUES
    (6, '{"en": "Flash Sale", "np": "फ्ल्यास सेल"}', '{"en": "15% off for the next hour", "np": "अबको एक घण्टा १५% छुट"}',
     'promotions/dashain.png', now() - interval '2 hours', now() + interval '45 minutes', true, 500, 37),
    (7, '{"en": "New Year Offer", "np": "नयाँ वर्ष अफर"}', '{"en": "Starts soon", "np": "छिट्टै सुरु"}',
     'promotions/tihar.png', now() + interval '2 days', now() + interval '9 days', true, NULL, 0),
    (8, '{"en": "Scholarship", "np": "छात्रवृत्ति"}', '{"en": "Free for scholarship holders", "np": "छात्रवृत्तिका लागि निःशुल्क"}',
     NULL, now() - interval '1 day', now() + interval '30 days', true, 20, 3)
ON CONFLICT DO NOTHING;

INSERT INTO public.promotion_tier_discounts (promotion_id, course_pricing_tier_id, discount_type, discount_value)
SELECT p.promotion_id, t.id, p.kind, p.amount
FROM (VALUES (6, 43, 'percentage', 15), (6, 44, 'percentage', 15), (6, 46, 'percentage', 15),
             (6, 71, 'percentage', 15), (7, 43, 'percentage', 30), (7, 47, 'fixed', 200),
             (8, 48, 'fixed', 5000), (1, 85, 'percentage', 20), (2, 99, 'fixed', 250)) AS p(promotion_id, course_id,
                                                                                          kind, amount)
JOIN public.course_pricing_tiers t ON t.course_id = p.course_id AND t.deleted_at IS NULL;

-- Gita's payments, one in every status (proof images in seed/storage/payment, made by
-- seed/make-payment-images): the course she holds was bought with the Dashain offer; a rejected proof
-- carries the staff's notes.
INSERT INTO storage.objects (bucket_id, name, owner, content_type, size)
SELECT 'payment', 'screenshots/00000000-0000-4000-a000-000000000007_pmt_' || ms || '.jpg',
       '00000000-0000-4000-a000-000000000007', 'image/jpeg', 0
FROM (VALUES (1767225600001), (1767225600002), (1767225600003), (1767225600004), (1767225600005),
             (1767225600006)) AS f(ms)
ON CONFLICT DO NOTHING;

INSERT INTO public.payments (user_id, course_id, pricing_tier_id, duration_days, status, amount, discount_amount,
                             applied_promotion_id, applied_promotion_tier_discount_id, payment_screenshot_path,
                             verification_notes, verified_at, created_at)
SELECT '00000000-0000-4000-a000-000000000007', t.course_id, t.id, t.duration_days, s.status,
       CASE WHEN s.offer THEN public.promotion_discounted_price(t.price, d.discount_type, d.discount_value)
            ELSE t.price END,
       CASE WHEN s.offer THEN t.price - public.promotion_discounted_price(t.price, d.discount_type, d.discount_value)
            ELSE 0 END,
       CASE WHEN s.offer THEN d.promotion_id END, CASE WHEN s.offer THEN d.id END,
       'screenshots/00000000-0000-4000-a000-000000000007_pmt_' || s.ms || '.jpg', s.notes,
       CASE WHEN s.status <> 'pending_verification' THEN now() - s.age + interval '2 hours' END, now() - s.age
FROM (VALUES (1, 'completed', true, 1767225600001, NULL, interval '60 days'),
             (6, 'pending_verification', false, 1767225600002, NULL, interval '2 hours'),
             (9, 'rejected', false, 1767225600003,
              'The screenshot does not show the transaction ID. Please upload the full receipt.', interval '12 days'),
             (18, 'failed', false, 1767225600004, NULL, interval '20 days'),
             (2, 'refunded', false, 1767225600005, 'Paid twice; the second payment was returned.', interval '30 days'),
             (11, 'cancelled', false, 1767225600006, NULL, interval '40 days')) AS s(course_id, status, offer, ms,
                                                                                   notes, age)
JOIN public.course_pricing_tiers t ON t.course_id = s.course_id AND t.deleted_at IS NULL
     AND t."order" = (SELECT min(x."order") FROM public.course_pricing_tiers x
                      WHERE x.course_id = s.course_id AND x.deleted_at IS NULL AND x.is_active)
LEFT JOIN public.promotion_tier_discounts d ON d.course_pricing_tier_id = t.id AND d.promotion_id = 1
ON CONFLICT DO NOTHING;
