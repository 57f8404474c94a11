-- Demo practice content: three lessons of multiple-choice questions.
--   lesson 9101 (course 5, paid): 120 questions, the first 10 free; among them the rich ones
--     (Devanagari inside maths, a markdown table, a matrix, roots and fractions, pictures, options as
--     HTML and as a rich-text tree, citations, option explanations) and past-paper questions
--   lesson 9102 (course 5, paid): 40 questions
--   lesson 9103 (course 7, free): 39 questions
-- Ids are fixed so tests can name them: question n of lesson 91LL is 00000000-0000-4000-bLLL-<n, 12
-- digits>, its option k (1-4) 00000000-0000-4000-cLLL-<n*10+k, 12 digits>.

CREATE FUNCTION pg_temp.qid(lesson integer, n integer) RETURNS uuid LANGUAGE sql IMMUTABLE AS $$
    SELECT format('00000000-0000-4000-b%s-%s', lpad((lesson - 9000)::text, 3, '0'), lpad(n::text, 12, '0'))::uuid
$$;
CREATE FUNCTION pg_temp.aid(lesson integer, n integer, k integer) RETURNS uuid LANGUAGE sql IMMUTABLE AS $$
    SELECT format('00000000-0000-4000-c%s-%s', lpad((lesson - 9000)::text, 3, '0'), lpad((n * 10 + k)::text, 12, '0'))::uuid
$$;
CREATE FUNCTION pg_temp.bi(en text, np text) RETURNS jsonb LANGUAGE sql IMMUTABLE AS $$
    SELECT jsonb_build_object('en', en, 'np', np)
$$;
-- A serialised rich-text tree holding one paragraph of text.
CREATE FUNCTION pg_temp.tree(t text) RETURNS text LANGUAGE sql IMMUTABLE AS $$
    SELECT jsonb_build_object('root', jsonb_build_object('type', 'root', 'children', jsonb_build_array(
        jsonb_build_object('type', 'paragraph', 'children', jsonb_build_array(
            jsonb_build_object('type', 'text', 'text', t))))))::text
$$;

-- The lessons and their places in the course trees, where the course content is installed: the
-- lesson entities' foreign key then needs them first, and the course screens offer their practice.
DO $$
BEGIN
    IF to_regclass('public.lesson') IS NOT NULL THEN
        EXECUTE $q$INSERT INTO public.lesson (id, title) VALUES
            (9101, '{"en": "Practice: general studies", "np": "अभ्यास: सामान्य अध्ययन"}'),
            (9102, '{"en": "Practice: arithmetic", "np": "अभ्यास: अङ्कगणित"}'),
            (9103, '{"en": "Practice: constitution basics", "np": "अभ्यास: संविधानका आधार"}')
            ON CONFLICT DO NOTHING$q$;
    END IF;
    IF to_regclass('public.course_hierarchy') IS NOT NULL THEN
        EXECUTE $q$INSERT INTO public.course_hierarchy (id, course_id, parent_id, type, title, sort_order, lesson_id)
            VALUES
            (9101, 5, NULL, 'LESSON', '{"en": "Practice: general studies", "np": "अभ्यास: सामान्य अध्ययन"}', 90, 9101),
            (9102, 5, NULL, 'LESSON', '{"en": "Practice: arithmetic", "np": "अभ्यास: अङ्कगणित"}', 91, 9102),
            (9103, 7, NULL, 'LESSON', '{"en": "Practice: constitution basics", "np": "अभ्यास: संविधानका आधार"}', 90, 9103)
            ON CONFLICT DO NOTHING$q$;
    END IF;
END
$$;

-- The hand-written questions of lesson 9101 (1-10 free).
INSERT INTO public.question (id, course_id, lesson_id, question_text, explanation, has_math, has_markdown, raw_citation,
                             is_free, sort_order, difficulty)
VALUES
    (pg_temp.qid(9101, 1), 5, 9101,
     pg_temp.bi('A shop sells at $\text{price} = \frac{\text{cost}}{2} + 30$. If the cost is Rs. 240, what is the price?',
                'पसलले $\text{मूल्य} = \frac{\text{लागत}}{2} + 30$ अनुसार बेच्छ। लागत रु. २४० भए मूल्य कति हुन्छ?'),
     pg_temp.bi('Half of $240$ is $120$, and $120 + 30 = 150$.', '$240$ को आधा $120$ हो, र $120 + 30 = 150$।'),
     true, false, NULL, true, 1, 'easy'),
    (pg_temp.qid(9101, 2), 5, 9101,
     pg_temp.bi(E'Which province had the **larger** population in the 2078 census?\n\n| Province | Population |\n|---|---:|\n| Koshi | 4,961,412 |\n| Bagmati | 6,116,866 |',
                E'२०७८ को जनगणनामा कुन प्रदेशको जनसंख्या **बढी** थियो?\n\n| प्रदेश | जनसंख्या |\n|---|---:|\n| कोशी | ४९,६१,४१२ |\n| बागमती | ६१,१६,८६६ |'),
     pg_temp.bi('Bagmati has about 1.16 million more people.', 'बागमतीमा करिब ११ लाख ६० हजार बढी मानिस छन्।'),
     false, true, NULL, true, 2, 'easy'),
    (pg_temp.qid(9101, 3), 5, 9101,
     pg_temp.bi('What is $\det\begin{pmatrix} 2 & 1 \\ 3 & 4 \end{pmatrix}$?',
                '$\det\begin{pmatrix} 2 & 1 \\ 3 & 4 \end{pmatrix}$ को मान कति हुन्छ?'),
     pg_temp.bi('$2 \cdot 4 - 1 \cdot 3 = 5$.', '$2 \cdot 4 - 1 \cdot 3 = 5$ हुन्छ।'),
     true, false, NULL, true, 3, 'medium'),
    (pg_temp.qid(9101, 4), 5, 9101,
     pg_temp.bi('Simplify $\sqrt{\frac{49}{64}} + \frac{1}{8}$.', '$\sqrt{\frac{49}{64}} + \frac{1}{8}$ लाई सरल गर्नुहोस्।'),
     pg_temp.bi('$\sqrt{\frac{49}{64}} = \frac{7}{8}$, so the sum is $\frac{8}{8} = 1$.',
                '$\sqrt{\frac{49}{64}} = \frac{7}{8}$, त्यसैले योगफल $\frac{8}{8} = 1$ हुन्छ।'),
     true, false, NULL, true, 4, 'medium'),
    (pg_temp.qid(9101, 5), 5, 9101,
     pg_temp.bi('How many triangles make up the national flag of Nepal?', 'नेपालको राष्ट्रिय झण्डामा कतिवटा त्रिकोण छन्?'),
     pg_temp.bi('Two stacked triangles: the upper one carries the moon, the lower one the sun.',
                'दुईवटा त्रिकोण: माथिल्लोमा चन्द्रमा र तल्लोमा सूर्य।'),
     false, false, 'PSC Nayab Subba 2080, Paper I', true, 5, 'easy'),
    (pg_temp.qid(9101, 6), 5, 9101,
     pg_temp.bi('What is the capital of Nepal?', 'नेपालको राजधानी कुन हो?'),
     NULL, false, false, 'PSC Nayab Subba 2080, Paper I', true, 6, 'easy'),
    (pg_temp.qid(9101, 7), 5, 9101,
     pg_temp.bi('Which article of the Constitution of Nepal (2072) lists the fundamental rights first?',
                'नेपालको संविधान (२०७२) को कुन धारामा मौलिक हक सुरु हुन्छ?'),
     pg_temp.bi('Part 3 begins with Article 16, the right to live with dignity.',
                'भाग ३ धारा १६ (सम्मानपूर्वक बाँच्न पाउने हक) बाट सुरु हुन्छ।'),
     false, false, 'PSC Nayab Subba 2080, Paper I', true, 7, 'medium'),
    (pg_temp.qid(9101, 8), 5, 9101,
     pg_temp.bi('In the right triangle shown, the legs are $3$ cm and $4$ cm. How long is the hypotenuse?',
                'चित्रमा देखाइएको समकोण त्रिभुजका भुजा $3$ से.मि. र $4$ से.मि. छन्। कर्ण कति लामो हुन्छ?'),
     pg_temp.bi('$\sqrt{3^2 + 4^2} = \sqrt{25} = 5$ cm.', '$\sqrt{3^2 + 4^2} = \sqrt{25} = 5$ से.मि.।'),
     true, false, 'PSC Nayab Subba 2080, Paper I', true, 8, 'easy'),
    (pg_temp.qid(9101, 9), 5, 9101,
     pg_temp.bi('Which river is the longest in Nepal?', 'नेपालको सबैभन्दा लामो नदी कुन हो?'),
     pg_temp.bi('The Karnali runs about 507 km inside Nepal.', 'कर्णाली नेपालभित्र करिब ५०७ कि.मि. बग्छ।'),
     false, false, 'PSC Nayab Subba 2079, Paper I', true, 9, 'easy'),
    (pg_temp.qid(9101, 10), 5, 9101,
     pg_temp.bi('If $\frac{x}{3} = \frac{\text{बाँकी}}{6}$ and the remainder (*बाँकी*) is $12$, what is $x$?',
                'यदि $\frac{x}{3} = \frac{\text{बाँकी}}{6}$ र बाँकी $12$ भए $x$ कति हुन्छ?'),
     pg_temp.bi('$x = \frac{3 \times 12}{6} = 6$.', '$x = \frac{3 \times 12}{6} = 6$ हुन्छ।'),
     true, true, NULL, true, 10, 'medium');

INSERT INTO public.answer (id, question_id, answer_text, is_correct, explanation, sort_order)
VALUES
    (pg_temp.aid(9101, 1, 1), pg_temp.qid(9101, 1), '"Rs. 150"', true, pg_temp.bi('$\frac{240}{2} + 30 = 150$.', '$\frac{240}{2} + 30 = 150$।'), 1),
    (pg_temp.aid(9101, 1, 2), pg_temp.qid(9101, 1), '"Rs. 120"', false, pg_temp.bi('That is half the cost; the 30 is missing.', 'यो लागतको आधा मात्र हो; ३० जोडिएको छैन।'), 2),
    (pg_temp.aid(9101, 1, 3), pg_temp.qid(9101, 1), '"Rs. 270"', false, pg_temp.bi('The cost was not halved.', 'लागतलाई आधा गरिएको छैन।'), 3),
    (pg_temp.aid(9101, 1, 4), pg_temp.qid(9101, 1), '"Rs. 90"', false, NULL, 4),
    (pg_temp.aid(9101, 2, 1), pg_temp.qid(9101, 2), pg_temp.bi('Bagmati', 'बागमती'), true, NULL, 1),
    (pg_temp.aid(9101, 2, 2), pg_temp.qid(9101, 2), pg_temp.bi('Koshi', 'कोशी'), false, pg_temp.bi('Koshi has fewer people than Bagmati.', 'कोशीमा बागमतीभन्दा कम मानिस छन्।'), 2),
    (pg_temp.aid(9101, 3, 1), pg_temp.qid(9101, 3), '"$5$"', true, pg_temp.bi('$ad - bc = 8 - 3$.', '$ad - bc = 8 - 3$।'), 1),
    (pg_temp.aid(9101, 3, 2), pg_temp.qid(9101, 3), '"$11$"', false, pg_temp.bi('That adds the products instead of subtracting.', 'गुणनफल घटाउनुपर्नेमा जोडिएको छ।'), 2),
    (pg_temp.aid(9101, 3, 3), pg_temp.qid(9101, 3), '"$-5$"', false, NULL, 3),
    (pg_temp.aid(9101, 3, 4), pg_temp.qid(9101, 3), '"$10$"', false, NULL, 4),
    (pg_temp.aid(9101, 4, 1), pg_temp.qid(9101, 4), '"$1$"', true, NULL, 1),
    (pg_temp.aid(9101, 4, 2), pg_temp.qid(9101, 4), '"$\\frac{7}{8}$"', false, pg_temp.bi('The $\frac{1}{8}$ still has to be added.', '$\frac{1}{8}$ जोड्न बाँकी छ।'), 2),
    (pg_temp.aid(9101, 4, 3), pg_temp.qid(9101, 4), '"$\\frac{57}{64}$"', false, NULL, 3),
    (pg_temp.aid(9101, 4, 4), pg_temp.qid(9101, 4), '"$\\sqrt{2}$"', false, NULL, 4),
    (pg_temp.aid(9101, 5, 1), pg_temp.qid(9101, 5), pg_temp.bi('Two', 'दुई'), true, NULL, 1),
    (pg_temp.aid(9101, 5, 2), pg_temp.qid(9101, 5), pg_temp.bi('One', 'एक'), false, NULL, 2),
    (pg_temp.aid(9101, 5, 3), pg_temp.qid(9101, 5), pg_temp.bi('Three', 'तीन'), false, NULL, 3),
    (pg_temp.aid(9101, 5, 4), pg_temp.qid(9101, 5), pg_temp.bi('Four', 'चार'), false, NULL, 4),
    -- options as HTML
    (pg_temp.aid(9101, 6, 1), pg_temp.qid(9101, 6), pg_temp.bi('<p><strong>Kathmandu</strong></p>', '<p><strong>काठमाडौं</strong></p>'), true, NULL, 1),
    (pg_temp.aid(9101, 6, 2), pg_temp.qid(9101, 6), pg_temp.bi('<p>Pokhara</p>', '<p>पोखरा</p>'), false, NULL, 2),
    (pg_temp.aid(9101, 6, 3), pg_temp.qid(9101, 6), pg_temp.bi('<p>Lalitpur &amp; Bhaktapur</p>', '<p>ललितपुर र भक्तपुर</p>'), false, NULL, 3),
    (pg_temp.aid(9101, 6, 4), pg_temp.qid(9101, 6), pg_temp.bi('<p>Biratnagar</p>', '<p>विराटनगर</p>'), false, NULL, 4),
    -- options as rich-text trees
    (pg_temp.aid(9101, 7, 1), pg_temp.qid(9101, 7), pg_temp.bi(pg_temp.tree('Article 16'), pg_temp.tree('धारा १६')), true, NULL, 1),
    (pg_temp.aid(9101, 7, 2), pg_temp.qid(9101, 7), pg_temp.bi(pg_temp.tree('Article 1'), pg_temp.tree('धारा १')), false, pg_temp.bi('Article 1 declares the constitution the fundamental law.', 'धारा १ ले संविधानलाई मूल कानुन घोषणा गर्छ।'), 2),
    (pg_temp.aid(9101, 7, 3), pg_temp.qid(9101, 7), pg_temp.bi(pg_temp.tree('Article 51'), pg_temp.tree('धारा ५१')), false, pg_temp.bi('Article 51 holds the policies of the state.', 'धारा ५१ मा राज्यका नीतिहरू छन्।'), 3),
    (pg_temp.aid(9101, 7, 4), pg_temp.qid(9101, 7), pg_temp.bi(pg_temp.tree('Article 74'), pg_temp.tree('धारा ७४')), false, NULL, 4),
    (pg_temp.aid(9101, 8, 1), pg_temp.qid(9101, 8), '"$5$ cm"', true, NULL, 1),
    (pg_temp.aid(9101, 8, 2), pg_temp.qid(9101, 8), '"$7$ cm"', false, pg_temp.bi('The legs are not added; their squares are.', 'भुजाहरू होइन, तिनका वर्ग जोडिन्छन्।'), 2),
    (pg_temp.aid(9101, 8, 3), pg_temp.qid(9101, 8), '"$6$ cm"', false, NULL, 3),
    (pg_temp.aid(9101, 8, 4), pg_temp.qid(9101, 8), '"$\\sqrt{7}$ cm"', false, NULL, 4),
    (pg_temp.aid(9101, 9, 1), pg_temp.qid(9101, 9), pg_temp.bi('Karnali', 'कर्णाली'), true, pg_temp.bi('About 507 km within Nepal.', 'नेपालभित्र करिब ५०७ कि.मि.।'), 1),
    (pg_temp.aid(9101, 9, 2), pg_temp.qid(9101, 9), pg_temp.bi('Koshi', 'कोशी'), false, pg_temp.bi('The Koshi carries the most water, but is shorter.', 'कोशीमा सबैभन्दा बढी पानी बग्छ, तर छोटो छ।'), 2),
    (pg_temp.aid(9101, 9, 3), pg_temp.qid(9101, 9), pg_temp.bi('Gandaki', 'गण्डकी'), false, NULL, 3),
    (pg_temp.aid(9101, 9, 4), pg_temp.qid(9101, 9), pg_temp.bi('Mahakali', 'महाकाली'), false, pg_temp.bi('The Mahakali is a border river.', 'महाकाली सीमा नदी हो।'), 4),
    (pg_temp.aid(9101, 10, 1), pg_temp.qid(9101, 10), '"$6$"', true, NULL, 1),
    (pg_temp.aid(9101, 10, 2), pg_temp.qid(9101, 10), '"$24$"', false, NULL, 2),
    (pg_temp.aid(9101, 10, 3), pg_temp.qid(9101, 10), '"$4$"', false, NULL, 3),
    (pg_temp.aid(9101, 10, 4), pg_temp.qid(9101, 10), '"$2$"', false, NULL, 4);

-- Pictures: the flag with the stem of question 5, the triangle with question 8 and, as an option
-- picture, with its first option.
INSERT INTO public.media (media_type, media_path) VALUES
    ('image', 'questions/flag-triangles.png'), ('image', 'questions/right-triangle.png'), ('audio', NULL);
INSERT INTO public.question_media (question_id, media_id, sort_order)
SELECT pg_temp.qid(9101, 5), id, 0 FROM public.media WHERE media_path = 'questions/flag-triangles.png'
UNION ALL
SELECT pg_temp.qid(9101, 8), id, 0 FROM public.media WHERE media_path = 'questions/right-triangle.png'
UNION ALL
-- a stem attachment that is not a picture: never shown
SELECT pg_temp.qid(9101, 8), id, 1 FROM public.media WHERE media_type = 'audio' AND media_path IS NULL;
INSERT INTO public.answer_media (answer_id, media_id, sort_order)
SELECT pg_temp.aid(9101, 8, 1), id, 0 FROM public.media WHERE media_path = 'questions/right-triangle.png';

-- The generated questions: sums and products, bilingual, with Devanagari digits in Nepali.
CREATE FUNCTION pg_temp.np_digits(t text) RETURNS text LANGUAGE sql IMMUTABLE AS $$
    SELECT translate(t, '0123456789', '०१२३४५६७८९')
$$;
INSERT INTO public.question (id, course_id, lesson_id, question_text, explanation, has_math, has_markdown, is_free,
                             sort_order, difficulty)
SELECT pg_temp.qid(l.lesson, n), l.course, l.lesson,
       CASE WHEN n % 2 = 0
            THEN pg_temp.bi(format('What is $%s \times %s$?', a, b), format('$%s \times %s$ कति हुन्छ?', a, b))
            ELSE pg_temp.bi(format('What is %s + %s?', a, b),
                            format('%s + %s कति हुन्छ?', pg_temp.np_digits(a::text), pg_temp.np_digits(b::text))) END,
       CASE WHEN n % 3 = 0 THEN NULL
            ELSE pg_temp.bi(format('Work it out step by step: the answer is %s.', CASE WHEN n % 2 = 0 THEN a * b ELSE a + b END),
                            format('चरणबद्ध रूपमा हिसाब गर्दा उत्तर %s हुन्छ।',
                                   pg_temp.np_digits((CASE WHEN n % 2 = 0 THEN a * b ELSE a + b END)::text))) END,
       n % 2 = 0, false, false, n, CASE WHEN n % 3 = 0 THEN 'hard' ELSE 'easy' END
FROM (VALUES (9101, 5, 11, 120), (9102, 5, 1, 40), (9103, 7, 1, 39)) AS l(lesson, course, first, last)
CROSS JOIN LATERAL generate_series(l.first, l.last) AS n
CROSS JOIN LATERAL (SELECT 3 + (n * 7) % 17 AS a, 2 + (n * 5) % 13 AS b) AS v;

INSERT INTO public.answer (id, question_id, answer_text, is_correct, explanation, sort_order)
SELECT pg_temp.aid(q.lesson_id::integer, q.sort_order, k), q.id,
       to_jsonb(CASE WHEN q.has_math THEN '$' || v || '$' ELSE v::text END), k = 1,
       CASE WHEN k = 2 THEN pg_temp.bi('Check the last step again.', 'अन्तिम चरण फेरि जाँच्नुहोस्।') END, k
FROM public.question q
CROSS JOIN LATERAL (SELECT 3 + (q.sort_order * 7) % 17 AS a, 2 + (q.sort_order * 5) % 13 AS b) AS ab
CROSS JOIN LATERAL generate_series(1, 4) AS k
CROSS JOIN LATERAL (SELECT (CASE WHEN q.sort_order % 2 = 0 THEN ab.a * ab.b ELSE ab.a + ab.b END)
                           + CASE k WHEN 1 THEN 0 WHEN 2 THEN 1 WHEN 3 THEN -1 ELSE 10 END AS v) AS o
WHERE q.lesson_id IN (9101, 9102, 9103) AND NOT EXISTS (SELECT 1 FROM public.answer x WHERE x.question_id = q.id);

-- Past-paper questions of lesson 9101: questions 5-8 and 10-14 come from paper NS-2080-P1, 9 and
-- 15-20 from NS-2079-P1.
UPDATE public.question SET is_past_question = true, past_exam_year = '2080', past_commission = 'Lok Sewa Aayog',
    past_level = 'Non-gazetted', past_service_sector = 'Administration', past_org_code = 'PSC', paper_code = 'NS-2080-P1',
    raw_citation = coalesce(raw_citation, 'PSC Nayab Subba 2080, Paper I')
WHERE lesson_id = 9101 AND sort_order BETWEEN 5 AND 14 AND sort_order <> 9;
UPDATE public.question SET is_past_question = true, past_exam_year = '2079', past_commission = 'Lok Sewa Aayog',
    past_level = 'Non-gazetted', past_service_sector = 'Administration', past_org_code = 'PSC', paper_code = 'NS-2079-P1',
    raw_citation = coalesce(raw_citation, 'PSC Nayab Subba 2079, Paper I')
WHERE lesson_id = 9101 AND (sort_order BETWEEN 15 AND 20 OR sort_order = 9);
