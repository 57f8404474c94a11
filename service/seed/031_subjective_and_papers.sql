-- Demo written questions, exam sittings, past papers and past multiple-choice questions of course 1.
-- Lesson 101 (free) holds the grouping cases: A (1) linked to B (2) and C (3), B linked back to A,
-- a question linked only outside the list (5), tags History/Geography where Geography is the more
-- frequent, and a question without tags (7). Lesson 103 (paid) mixes paid and free questions;
-- lesson 104 has only written questions. Papers 1–3 span years, commissions and subjects.

INSERT INTO public.question_past_tag (id, commission, service_sector, level, org_code, position_name, exam_year,
                                      raw_citation) VALUES
    (1, 'Public Service Commission', 'Administration', 'Officer', 'PSC', 'Section Officer', '2080',
     'PSC Section Officer 2080, Paper II'),
    (2, 'Public Service Commission', 'Administration', 'Officer', 'PSC', 'Section Officer', '2079',
     'PSC Section Officer 2079, Paper II'),
    (3, 'Bagmati Province Public Service Commission', 'Administration', 'Officer', 'BPSC', 'Officer', '2081',
     'Bagmati PSC Officer 2081, Paper III');
SELECT setval(pg_get_serial_sequence('public.question_past_tag', 'id'), 1000);

INSERT INTO public.past_paper (paper_code, course_id, paper_number, subject_or_group, commission, exam_year, level,
                               service_sector, raw_citation) VALUES
    ('SO-2080-P1', 1, 1, NULL, 'Public Service Commission', '2080', 'Officer', 'Administration',
     'PSC Section Officer 2080, Paper I (objective)'),
    ('SO-2079-P1', 1, 1, NULL, 'Public Service Commission', '2079', 'Officer', 'Administration',
     'PSC Section Officer 2079, Paper I (objective)'),
    ('SO-2080-P2', 1, 2, 'Governance', 'Public Service Commission', '2080', 'Officer', 'Administration',
     'PSC Section Officer 2080, Paper II'),
    ('SO-2079-P2', 1, 2, 'Governance', 'Public Service Commission', '2079', 'Officer', 'Administration',
     'PSC Section Officer 2079, Paper II'),
    ('BPSC-2081-P2', 1, 2, NULL, 'Bagmati Province Public Service Commission', '2081', 'Officer', 'Administration',
     NULL),
    ('SO-2081-P3', 1, 3, 'Management', NULL, '2081', 'Officer', 'Administration',
     'Section Officer 2081, Paper III'),
    -- a paper 1 without objective questions: shown as a written paper
    ('SO-2078-P1', 1, 1, NULL, 'Public Service Commission', '2078', 'Officer', 'Administration',
     'PSC Section Officer 2078, Paper I (written part)');

INSERT INTO public.subjective_question (id, question_text, answer_content, answer_content_html, marks, marks_breakdown,
    source_type, source_name, is_free, has_markdown, has_math, macro_tags, linked_question_ids, course_lesson_ids,
    lesson_sorting, question_past_tag_id, paper_code, paper_section, question_number) VALUES
    (1, '{"en": "Describe the constitutional history of Nepal.", "np": "नेपालको संवैधानिक इतिहास वर्णन गर्नुहोस्।"}',
     '{"en": "> Seven constitutions in seventy years.\n> Each followed a political change.\n\n**Milestones**\n\n- 2004: the first act\n- 2047: multiparty democracy\n- 2072: federal republic\n\n| Year | Constitution |\n|---|---|\n| 2047 | Kingdom of Nepal |\n| 2072 | *Federal* Nepal |\n\nShare of seats: $\\frac{165}{275}$", "np": "**मुख्य चरण**\n\n1. २००४\n2. २०७२"}',
     NULL, 10, '5+5', 'PAST_EXAM', 'PSC 2079', false, true, true, '["History"]', '[2, 3]', '{101}', '{"101": 1}',
     2, NULL, NULL, NULL),
    (2, '{"en": "Why was the Interim Constitution needed?", "np": "अन्तरिम संविधान किन आवश्यक भयो?"}',
     NULL, '{"en": "<p>It bridged the peace accord and the Constituent Assembly.<\/p>", "np": "<p>शान्ति सम्झौता र संविधानसभाबीचको पुल।<\/p>"}',
     5, NULL, 'NORMAL', NULL, false, false, false, '["History"]', '[1]', '{101}', '{"101": 3}', NULL, NULL, NULL, NULL),
    (3, '{"en": "Name the constitutions drafted by an assembly.", "np": "सभाले बनाएका संविधानहरूको नाम लेख्नुहोस्।"}',
     NULL, NULL, 5, NULL, 'GORKHAPATRA', 'Gorkhapatra 2081-05-12', false, false, false, '[]', '[]', '{101}',
     '{"101": 2}', NULL, NULL, NULL, NULL),
    (4, '{"en": "Compare the **2047** and **2072** constitutions.\n\n| Feature | 2047 | 2072 |\n|---|---|---|\n| State | Kingdom | Republic |", "np": "२०४७ र २०७२ को संविधान तुलना गर्नुहोस्।"}',
     '{"en": "1. Sovereignty\n2. Structure of the state\n\n* Both guarantee rights\n"}', NULL, 0, NULL, 'PAST_EXAM',
     'PSC 2080', false, true, false, '["History", "Geography"]', '[]', '{101}', '{"101": 4}', 1, NULL, NULL, NULL),
    (5, '{"en": "Where do the three geographic regions meet the constitution?", "np": "तीन भौगोलिक क्षेत्र र संविधान।"}',
     '{"en": "Provinces cut across all three regions."}', NULL, 5, '2+3', 'NORMAL', NULL, false, false, false,
     '["Geography"]', '[999999]', '{101}', '{"101": 5}', NULL, NULL, NULL, NULL),
    (6, '{"en": "If a province has $n$ districts, how many pairs of districts are there? $\\frac{n(n-1)}{2}$", "np": "$n$ जिल्ला भए जोडी कति?"}',
     '{"en": "$$\\frac{n(n-1)}{2}$$ pairs, each counted once.\\nFor $n = 14$: 91."}', NULL, 4, NULL, 'NORMAL', NULL,
     false, false, true, '["Geography"]', '[]', '{101}', '{"101": 6}', NULL, NULL, NULL, NULL),
    (7, '{"en": "Write a short note on the national flag.", "np": "राष्ट्रिय झण्डाबारे छोटो टिप्पणी लेख्नुहोस्।"}',
     NULL, NULL, 0, NULL, 'NORMAL', NULL, false, false, false, '[]', '[]', '{101}', '{}', NULL, NULL, NULL, NULL),
    (8, '{"en": "Explain the right to equality.", "np": "समानताको हक व्याख्या गर्नुहोस्।"}',
     '{"en": "Article 18 guarantees equality before the law."}', NULL, 10, '4+6', 'PAST_EXAM', 'PSC 2080', false,
     false, false, '["Rights"]', '[]', '{103}', '{"103": 1}', 1, NULL, NULL, NULL),
    (9, '{"en": "List three fundamental duties.", "np": "तीन मौलिक कर्तव्य लेख्नुहोस्।"}',
     '{"en": "- Protect the nation\n- Follow the constitution\n- Protect public property"}', NULL, 3, NULL, 'NORMAL',
     NULL, true, false, false, '["Rights"]', '[]', '{103}', '{"103": 2}', NULL, NULL, NULL, NULL),
    (10, '{"en": "Rights of the child in the news.", "np": "समाचारमा बालअधिकार।"}', NULL, NULL, 5, NULL, 'GORKHAPATRA',
     'Gorkhapatra 2081-03-01', false, false, false, '["Rights"]', '[]', '{103}', '{"103": 3}', NULL, NULL, NULL, NULL),
    (11, '{"en": "Analyse the preamble.", "np": "प्रस्तावनाको विश्लेषण गर्नुहोस्।"}',
     '{"en": "It states the source of sovereignty."}', NULL, 10, NULL, 'NORMAL', NULL, false, false, false, '[]', '[]',
     '{104}', '{"104": 1}', NULL, NULL, NULL, NULL),
    -- written papers
    (21, '{"en": "Define good governance.", "np": "सुशासन परिभाषित गर्नुहोस्।"}',
     '{"en": "Governance that is **accountable**, transparent and participatory."}', NULL, 5, NULL, 'PAST_EXAM',
     'PSC 2080', true, false, false, '["Governance"]', '[]', '{114}', '{"114": 1}', 1, 'SO-2080-P2', 'Section A', '1'),
    (22, '{"en": "Discuss the role of the Public Service Commission.", "np": "लोक सेवा आयोगको भूमिका।"}',
     NULL, '{"en": "<p>A constitutional body that recruits civil servants.<\/p>"}', 10, '5+5', 'PAST_EXAM', 'PSC 2080',
     false, false, false, '["Governance"]', '[]', '{103}', '{"103": 4}', 1, 'SO-2080-P2', 'Section A', '2'),
    (23, '{"en": "Write an essay on federalism.", "np": "सङ्घीयतामा निबन्ध।"}', NULL, NULL, 15, NULL, 'PAST_EXAM',
     'PSC 2080', false, false, false, '[]', '[]', '{}', '{}', 1, 'SO-2080-P2', 'Section B', '3'),
    (24, '{"en": "Explain e-governance.", "np": "विद्युतीय सुशासन।"}', '{"en": "Services delivered online."}', NULL, 10,
     NULL, 'PAST_EXAM', 'PSC 2080', false, false, false, '[]', '[]', '{}', '{}', 1, 'SO-2080-P2', NULL, '10'),
    (25, '{"en": "What is a citizen charter?", "np": "नागरिक वडापत्र के हो?"}', '{"en": "A public promise of service."}',
     NULL, 5, NULL, 'PAST_EXAM', 'PSC 2079', true, false, false, '[]', '[]', '{}', '{}', 2, 'SO-2079-P2',
     'Section A', '1'),
    (26, '{"en": "Discuss provincial civil service.", "np": "प्रदेश निजामती सेवा।"}', NULL, NULL, 10, NULL, 'PAST_EXAM',
     'Bagmati PSC 2081', false, false, false, '[]', '[]', '{}', '{}', 3, 'BPSC-2081-P2', NULL, '1'),
    (27, '{"en": "Explain management by objectives.", "np": "उद्देश्यद्वारा व्यवस्थापन।"}',
     '{"en": "Goals agreed between manager and staff."}', NULL, 10, '5+5', 'PAST_EXAM', 'Section Officer 2081', false,
     false, false, '[]', '[]', '{111}', '{"111": 1}', 3, 'SO-2081-P3', 'Section A', '1'),
    (28, '{"en": "Write on the constitution''s schedules.", "np": "संविधानका अनुसूची।"}', NULL, NULL, 5, NULL,
     'PAST_EXAM', 'PSC 2078', false, false, false, '[]', '[]', '{}', '{}', NULL, 'SO-2078-P1', NULL, '1'),
    -- removed: never listed or read
    (30, '{"en": "Withdrawn question"}', NULL, NULL, 5, NULL, 'NORMAL', NULL, true, false, false, '[]', '[]', '{101}',
     '{"101": 9}', NULL, NULL, NULL, NULL);
UPDATE public.subjective_question SET deleted_at = now() - interval '1 day' WHERE id = 30;
SELECT setval(pg_get_serial_sequence('public.subjective_question', 'id'), 10000);

-- Past multiple-choice questions of course 1 over several years, commissions and levels, and some
-- ordinary ones; paper 1's objective questions carry its code. Lessons 113 and 114 get none, so the
-- Public finance chapter has no past questions.
WITH plan (lesson_id, past, plain) AS (
    VALUES (101, 6, 4), (102, 4, 3), (103, 5, 2), (105, 2, 2), (107, 3, 0), (108, 2, 2), (110, 4, 3), (111, 3, 0),
           (112, 0, 5), (201, 2, 2)
), rows AS (
    SELECT s.lesson_id, g.n, g.n <= s.past AS is_past, row_number() OVER () AS k
    FROM plan s CROSS JOIN LATERAL generate_series(1, s.past + s.plain) g(n)
), inserted AS (
    INSERT INTO public.question (course_id, lesson_id, question_text, explanation, is_free, sort_order,
                                 is_past_question, past_exam_year, past_commission, past_level, past_service_sector,
                                 past_org_code, paper_code, raw_citation)
    SELECT CASE WHEN r.lesson_id >= 200 THEN 2 ELSE 1 END, r.lesson_id,
           jsonb_build_object('en', format('Lesson %s, question %s: which statement is correct?', r.lesson_id, r.n),
                              'np', format('पाठ %s, प्रश्न %s: कुन भनाइ सही हो?', r.lesson_id, r.n)),
           jsonb_build_object('en', 'The first option is correct.'),
           r.n = 1, r.n,
           r.is_past,
           CASE WHEN r.is_past THEN (ARRAY['2076', '2077', '2078', '2079', '2080'])[1 + r.k % 5] END,
           CASE WHEN r.is_past THEN (ARRAY['Public Service Commission', 'Bagmati Province Public Service Commission',
                                           'Public Service Commission'])[1 + r.k % 3] END,
           CASE WHEN r.is_past THEN (ARRAY['Officer', 'Assistant'])[1 + r.k % 2] END,
           CASE WHEN r.is_past THEN (ARRAY['Administration', 'Finance', 'Administration', 'Judicial'])[1 + r.k % 4] END,
           CASE WHEN r.is_past THEN (ARRAY['PSC', 'BPSC', 'PSC'])[1 + r.k % 3] END,
           CASE WHEN r.is_past AND r.lesson_id < 200 AND r.k % 3 = 0 THEN 'SO-2080-P1'
                WHEN r.is_past AND r.lesson_id < 200 AND r.k % 3 = 1 THEN 'SO-2079-P1' END,
           CASE WHEN r.is_past THEN format('PSC %s', (ARRAY['2076', '2077', '2078', '2079', '2080'])[1 + r.k % 5]) END
    FROM rows r
    RETURNING id
)
INSERT INTO public.answer (question_id, answer_text, is_correct, sort_order)
SELECT i.id, jsonb_build_object('en', format('Option %s', o), 'np', format('विकल्प %s', o)), o = 1, o
FROM inserted i CROSS JOIN generate_series(1, 4) o;
