-- Demo course content. Course 1 is the full bilingual course: every node type, lessons with none, one
-- and three notes, rich-text notes with the note class vocabulary, TeX, tables and quotes, a raw-HTML
-- note, a Nepali-only note, free first lessons in paid chapters, a free chapter, past-question
-- analysis notes and notices of every kind. Course 2 has the tree's edge shapes: a BOOK of three
-- chapters, a childless UNIT, a top-level LESSON and a chapter inside a chapter.

INSERT INTO public.lesson (id, title) VALUES
    (101, '{"en": "Constitutional history of Nepal", "np": "नेपालको संवैधानिक इतिहास"}'),
    (102, '{"en": "The Interim Constitution", "np": "अन्तरिम संविधान"}'),
    (103, '{"en": "Fundamental rights and duties", "np": "मौलिक हक र कर्तव्य"}'),
    (104, '{"en": "The Preamble", "np": "प्रस्तावना"}'),
    (105, '{"en": "Provinces and local levels", "np": "प्रदेश र स्थानीय तह"}'),
    (106, '{"en": "Federalism explained", "np": "सङ्घीयताको व्याख्या"}'),
    (107, '{"en": "Physical regions", "np": "भौगोलिक क्षेत्र"}'),
    (108, '{"en": "Rivers and lakes", "np": "नदी र ताल"}'),
    (109, '{"en": "Climate at a glance", "np": "हावापानी एक नजरमा"}'),
    (110, '{"en": "Bureaucracy", "np": "कर्मचारीतन्त्र"}'),
    (111, '{"en": "Scientific management", "np": "वैज्ञानिक व्यवस्थापन"}'),
    (112, '{"en": "The budget process", "np": "बजेट प्रक्रिया"}'),
    (113, '{"en": "Fiscal federalism", "np": "वित्तीय सङ्घीयता"}'),
    (114, '{"en": "Principles of good governance", "np": "सुशासनका सिद्धान्त"}'),
    (201, '{"en": "Meaning of governance", "np": "शासनको अर्थ"}'),
    (202, '{"en": "Accountability", "np": "जवाफदेहिता"}'),
    (203, '{"en": "Transparency", "np": "पारदर्शिता"}'),
    (204, '{"en": "Orientation", "np": "परिचय"}'),
    (205, '{"en": "Citizen charter", "np": "नागरिक वडापत्र"}'),
    -- the practice lessons' entities (their questions come with the practice content), placed in a
    -- chapter of course 5 here so they are not modules of their own
    (9101, '{"en": "Practice: general studies", "np": "अभ्यास: सामान्य अध्ययन"}'),
    (9102, '{"en": "Practice: arithmetic", "np": "अभ्यास: अङ्कगणित"}');
SELECT setval(pg_get_serial_sequence('public.lesson', 'id'), 1000);

-- Course 1. Modules in order: 1010, 1030 (Paper I), 1041, 1045 (the unit of Paper II), 1050.
INSERT INTO public.course_hierarchy (id, course_id, parent_id, type, title, sort_order, lesson_id, is_free,
                                     youtube_video_id, created_at) VALUES
    (1001, 1, NULL, 'BOOK', '{"en": "Paper I: General Studies", "np": "प्रथम पत्र: सामान्य अध्ययन"}', 1, NULL, false, NULL, now() - interval '90 days'),
    (1010, 1, 1001, 'CHAPTER', '{"en": "Constitution and Governance", "np": "संविधान र शासन"}', 1, NULL, false, NULL, now() - interval '90 days'),
    (1011, 1, 1010, 'TOPIC', '{"en": "Constitutional foundations", "np": "संवैधानिक आधार"}', 1, NULL, false, NULL, now() - interval '90 days'),
    (1012, 1, 1011, 'SUB_TOPIC', '{"en": "History of constitutions", "np": "संविधानको इतिहास"}', 1, NULL, false, NULL, now() - interval '90 days'),
    (1013, 1, 1012, 'LESSON', '{"en": "Constitutional history of Nepal", "np": "नेपालको संवैधानिक इतिहास"}', 1, 101, true, NULL, now() - interval '90 days'),
    (1014, 1, 1012, 'LESSON', '{"en": "The Interim Constitution", "np": "अन्तरिम संविधान"}', 2, 102, true, NULL, now() - interval '90 days'),
    (1015, 1, 1011, 'SUB_TOPIC', '{"en": "Rights", "np": "हकहरू"}', 2, NULL, false, NULL, now() - interval '90 days'),
    (1016, 1, 1015, 'LESSON', '{"en": "Fundamental rights and duties", "np": "मौलिक हक र कर्तव्य"}', 1, 103, false, NULL, now() - interval '90 days'),
    -- a lesson directly under the module, between two topics
    (1017, 1, 1010, 'LESSON', '{"en": "The Preamble", "np": "प्रस्तावना"}', 2, 104, false, NULL, now() - interval '90 days'),
    (1018, 1, 1010, 'TOPIC', '{"en": "Federal structure", "np": "सङ्घीय संरचना"}', 3, NULL, false, NULL, now() - interval '90 days'),
    (1019, 1, 1018, 'LESSON', '{"en": "Provinces and local levels", "np": "प्रदेश र स्थानीय तह"}', 1, 105, false, NULL, now() - interval '90 days'),
    (1020, 1, 1018, 'VIDEO', '{"en": "Federalism explained", "np": "सङ्घीयताको व्याख्या"}', 2, 106, false, 'kvDemoFedrl', now() - interval '90 days'),
    (1030, 1, 1001, 'CHAPTER', '{"en": "Geography of Nepal", "np": "नेपालको भूगोल"}', 2, NULL, false, NULL, now() - interval '80 days'),
    (1031, 1, 1030, 'LESSON', '{"en": "Physical regions", "np": "भौगोलिक क्षेत्र"}', 1, 107, true, NULL, now() - interval '80 days'),
    (1032, 1, 1030, 'LESSON', '{"en": "Rivers and lakes", "np": "नदी र ताल"}', 2, 108, false, NULL, now() - interval '80 days'),
    (1033, 1, 1030, 'NOTE', '{"en": "Climate at a glance", "np": "हावापानी एक नजरमा"}', 3, 109, false, NULL, now() - interval '80 days'),
    (1002, 1, NULL, 'BOOK', '{"en": "Paper II: Public Administration", "np": "दोस्रो पत्र: सार्वजनिक प्रशासन"}', 2, NULL, false, NULL, now() - interval '70 days'),
    (1040, 1, 1002, 'UNIT', '{"en": "Administration and finance", "np": "प्रशासन र वित्त"}', 1, NULL, false, NULL, now() - interval '70 days'),
    (1041, 1, 1040, 'CHAPTER', '{"en": "Administrative theory", "np": "प्रशासनिक सिद्धान्त"}', 1, NULL, false, NULL, now() - interval '70 days'),
    (1042, 1, 1041, 'TOPIC', '{"en": "Classical theories", "np": "शास्त्रीय सिद्धान्त"}', 1, NULL, false, NULL, now() - interval '70 days'),
    (1043, 1, 1042, 'LESSON', '{"en": "Bureaucracy", "np": "कर्मचारीतन्त्र"}', 1, 110, true, NULL, now() - interval '70 days'),
    (1044, 1, 1042, 'LESSON', '{"en": "Scientific management", "np": "वैज्ञानिक व्यवस्थापन"}', 2, 111, false, NULL, now() - interval '70 days'),
    (1045, 1, 1040, 'CHAPTER', '{"en": "Public finance", "np": "सार्वजनिक वित्त"}', 2, NULL, false, NULL, now() - interval '60 days'),
    (1046, 1, 1045, 'LESSON', '{"en": "The budget process", "np": "बजेट प्रक्रिया"}', 1, 112, false, NULL, now() - interval '60 days'),
    (1047, 1, 1045, 'LESSON', '{"en": "Fiscal federalism", "np": "वित्तीय सङ्घीयता"}', 2, 113, false, NULL, now() - interval '60 days'),
    -- a free chapter: everything below it is open
    (1050, 1, 1002, 'CHAPTER', '{"en": "Good governance", "np": "सुशासन"}', 2, NULL, true, NULL, now() - interval '50 days'),
    (1051, 1, 1050, 'LESSON', '{"en": "Principles of good governance", "np": "सुशासनका सिद्धान्त"}', 1, 114, false, NULL, now() - interval '50 days'),
    -- the practice lessons sit in the course their questions belong to (course 5): a course screen
    -- opens practice with its own course id, and questions are chosen within that course
    (1070, 5, NULL, 'CHAPTER', '{"en": "Practice drills", "np": "अभ्यास"}', 1, NULL, false, NULL, now() - interval '40 days'),
    (9101, 5, 1070, 'LESSON', '{"en": "Practice: general studies", "np": "अभ्यास: सामान्य अध्ययन"}', 1, 9101, true, NULL, now() - interval '40 days'),
    (9102, 5, 1070, 'LESSON', '{"en": "Practice: arithmetic", "np": "अभ्यास: अङ्कगणित"}', 2, 9102, false, NULL, now() - interval '40 days'),
    -- removed from the course: never listed
    (1060, 1, 1002, 'CHAPTER', '{"en": "Withdrawn chapter", "np": "हटाइएको अध्याय"}', 4, NULL, false, NULL, now() - interval '50 days');
UPDATE public.course_hierarchy SET deleted_at = now() - interval '1 day' WHERE id = 1060;

-- Course 2, the edge shapes.
INSERT INTO public.course_hierarchy (id, course_id, parent_id, type, title, sort_order, lesson_id, is_free) VALUES
    (2001, 2, NULL, 'BOOK', '{"en": "Governance", "np": "शासन"}', 1, NULL, false),
    (2002, 2, 2001, 'CHAPTER', '{"en": "Meaning of governance", "np": "शासनको अर्थ"}', 1, NULL, false),
    (2005, 2, 2002, 'LESSON', '{"en": "Meaning of governance", "np": "शासनको अर्थ"}', 1, 201, true),
    (2003, 2, 2001, 'CHAPTER', '{"en": "Accountability", "np": "जवाफदेहिता"}', 2, NULL, false),
    (2006, 2, 2003, 'LESSON', '{"en": "Accountability", "np": "जवाफदेहिता"}', 1, 202, false),
    (2004, 2, 2001, 'CHAPTER', '{"en": "Transparency", "np": "पारदर्शिता"}', 3, NULL, false),
    (2007, 2, 2004, 'LESSON', '{"en": "Transparency", "np": "पारदर्शिता"}', 1, 203, false),
    (2010, 2, NULL, 'UNIT', '{"en": "Coming unit", "np": "आउँदै गरेको एकाइ"}', 2, NULL, false),
    (2020, 2, NULL, 'LESSON', '{"en": "Orientation", "np": "परिचय"}', 3, 204, true),
    (2030, 2, NULL, 'CHAPTER', '{"en": "Service delivery", "np": "सेवा प्रवाह"}', 4, NULL, false),
    (2031, 2, 2030, 'CHAPTER', '{"en": "Citizen charter", "np": "नागरिक वडापत्र"}', 1, NULL, false),
    (2032, 2, 2031, 'LESSON', '{"en": "Citizen charter", "np": "नागरिक वडापत्र"}', 1, 205, false);
SELECT setval(pg_get_serial_sequence('public.course_hierarchy', 'id'), 10000);

-- Notes. Creation times fix the order within a lesson.
INSERT INTO public.note (id, lesson_id, hierarchy_id, title, content_html, content_mode, is_free, is_past_question,
                         created_at) VALUES
    (501, 101, NULL, '{"en": "Constitutions of Nepal", "np": "नेपालका संविधानहरू"}',
     jsonb_build_object(
        'en', '<!-- editor export -->
<h1 class="note-h1">Constitutions of Nepal</h1>


<p class="note-paragraph">Nepal has had <span class="note-text-bold">seven</span> constitutions since 1948. The latest was promulgated on <span class="note-text-italic">Asoj 3, 2072</span>.</p>
<h2 class="note-h2">Timeline</h2>
<table class="note-table"><thead><tr><th class="note-table-cell-header">Year (BS)</th><th class="note-table-cell-header">Constitution</th></tr></thead>
<tbody><tr><td class="note-table-cell">2004</td><td class="note-table-cell">Government of Nepal Act</td></tr>
<tr><td class="note-table-cell">2007</td><td class="note-table-cell">Interim Government Act</td></tr>
<tr><td class="note-table-cell">2015</td><td class="note-table-cell">Constitution of the Kingdom of Nepal</td></tr>
<tr><td class="note-table-cell">2019</td><td class="note-table-cell">Constitution of Nepal 2019</td></tr>
<tr><td class="note-table-cell">2047</td><td class="note-table-cell">Constitution of the Kingdom of Nepal 2047</td></tr>
<tr><td class="note-table-cell">2063</td><td class="note-table-cell">Interim Constitution</td></tr>
<tr><td class="note-table-cell">2072</td><td class="note-table-cell">Constitution of Nepal</td></tr></tbody></table>
<blockquote class="note-quote" data-title="Remember">The Constituent Assembly wrote the 2072 constitution.</blockquote>
<p class="note-paragraph"><span class="note-text-underline">Underlined</span>, <span class="note-text-strikethrough">struck</span>, H<span class="note-text-sub">2</span>O, x<span class="note-text-super">2</span>, <code class="note-text-code">code</code>,
<span class="note-text-teal">teal</span> and <span class="note-bg-yellow">highlighted</span> text. Read more on <a class="note-link" href="https://example.org/constitution" target="_blank">the commission''s site</a>.</p>
<ul class="note-ul"><li class="note-li">Parts: 35</li><li class="note-li">Articles: 308</li><li class="note-li">Schedules: 9</li></ul>
<hr class="note-hr" />
<p class="note-paragraph note-align-center">Share of seats: <span class="math-inline" data-math="\frac{165}{275} = 60\%">x</span></p>',
        'np', '<h1 class="note-h1">नेपालका संविधानहरू</h1>
<p class="note-paragraph">वि.सं. २००४ देखि नेपालमा <span class="note-text-bold">सात</span> वटा संविधान जारी भएका छन्।</p>
<blockquote class="note-quote-important">संविधानसभाले २०७२ को संविधान बनायो।</blockquote>'),
     'richtext', false, false, now() - interval '90 days'),
    (502, 102, NULL, '{"en": "Background", "np": "पृष्ठभूमि"}',
     '{"en": "<h2 class=\"note-h2\">Background</h2><p class=\"note-paragraph\">The Interim Constitution came after the peace accord.</p>", "np": "<h2 class=\"note-h2\">पृष्ठभूमि</h2><p class=\"note-paragraph\">शान्ति सम्झौतापछि अन्तरिम संविधान आयो।</p>"}',
     'richtext', false, false, now() - interval '89 days'),
    (503, 102, NULL, '{"en": "Key features", "np": "मुख्य विशेषता"}',
     '{"en": "<h2 class=\"note-h2\">Key features</h2><ol class=\"note-ol\"><li class=\"note-li\">Sovereignty in the people</li><li class=\"note-li\">A Constituent Assembly</li></ol><blockquote class=\"note-quote-note\">Amended several times.</blockquote>", "np": "<h2 class=\"note-h2\">मुख्य विशेषता</h2><ol class=\"note-ol\"><li class=\"note-li\">जनतामा सार्वभौमसत्ता</li></ol>"}',
     'richtext', false, false, now() - interval '88 days'),
    (504, 102, NULL, '{"en": "", "np": ""}',
     '{"en": "<p class=\"note-paragraph\">An untitled summary page: display maths $$E = mc^2$$ and inline \\(a^2 + b^2 = c^2\\).</p>"}',
     'richtext', false, false, now() - interval '87 days'),
    (505, 103, NULL, '{"en": "Rights and duties", "np": "हक र कर्तव्य"}',
     '{"en": "<h2 class=\"note-h2\">Fundamental rights</h2><p class=\"note-paragraph\">Part 3 lists 31 fundamental rights.</p>", "np": "<h2 class=\"note-h2\">मौलिक हक</h2><p class=\"note-paragraph\">भाग ३ मा ३१ मौलिक हक छन्।</p>"}',
     'richtext', false, false, now() - interval '86 days'),
    -- a free note in a paid lesson
    (506, 103, NULL, '{"en": "Rights at a glance", "np": "हक एक नजरमा"}',
     '{"en": "<p class=\"note-paragraph\">A free overview of the rights.</p>"}',
     'richtext', true, false, now() - interval '85 days'),
    (507, 105, NULL, '{"en": "Provinces (raw page)", "np": "प्रदेश"}',
     jsonb_build_object('en', '  <html><head><meta name="viewport" content="width=400"><title>Provinces</title></head>
<body><h1>Seven provinces</h1><p>Koshi, Madhesh, Bagmati, Gandaki, Lumbini, Karnali, Sudurpashchim.</p>
<p><a href="https://example.org/provinces">Map of the provinces</a> · <a href="mailto:editor@example.org">Write to us</a></p>
<script>document.body.setAttribute("data-script-ran", "yes");</script></body></html>  '),
     'rawhtml', false, false, now() - interval '84 days'),
    -- Nepali only
    (508, 107, NULL, '{"np": "भौगोलिक क्षेत्रहरू"}',
     '{"np": "<h1 class=\"note-h1\">हिमाल, पहाड र तराई</h1><p class=\"note-paragraph\">नेपाल तीन भौगोलिक क्षेत्रमा बाँडिएको छ।</p>", "en": "   "}',
     'richtext', false, false, now() - interval '80 days'),
    (509, 108, NULL, '{"en": "Major rivers", "np": "प्रमुख नदी"}',
     '{"en": "<h2 class=\"note-h2\">Major rivers</h2><table class=\"note-table\"><tr><th class=\"note-table-cell-header\">River</th><th class=\"note-table-cell-header\">Basin</th></tr><tr><td class=\"note-table-cell\">Koshi</td><td class=\"note-table-cell\">East</td></tr><tr><td class=\"note-table-cell\">Gandaki</td><td class=\"note-table-cell\">Centre</td></tr><tr><td class=\"note-table-cell\">Karnali</td><td class=\"note-table-cell\">West</td></tr></table>", "np": "<h2 class=\"note-h2\">प्रमुख नदी</h2><p class=\"note-paragraph\">कोशी, गण्डकी, कर्णाली।</p>"}',
     'richtext', false, false, now() - interval '79 days'),
    (510, 108, NULL, '{"en": "Lakes", "np": "तालहरू"}',
     '{"en": "<h2 class=\"note-h2\">Lakes</h2><p class=\"note-paragraph\">Rara is the largest lake.</p>", "np": "<h2 class=\"note-h2\">तालहरू</h2><p class=\"note-paragraph\">रारा सबैभन्दा ठूलो ताल हो।</p>"}',
     'richtext', false, false, now() - interval '78 days'),
    (511, 109, NULL, '{"en": "Climate", "np": "हावापानी"}',
     '{"en": "<p class=\"note-paragraph\">Monsoon brings 80% of the rain.</p>", "np": "<p class=\"note-paragraph\">वर्षाको ८०% मनसुनले ल्याउँछ।</p>"}',
     'richtext', false, false, now() - interval '77 days'),
    (512, 110, NULL, '{"en": "Weber''s bureaucracy", "np": "वेबरको कर्मचारीतन्त्र"}',
     '{"en": "<h1 class=\"note-h1\">Weber''s bureaucracy</h1><p class=\"note-paragraph\">Span of control: $$S = \\frac{n(n-1)}{2}$$</p><figure class=\"note-image-figure\"><figcaption class=\"note-image-caption\">Hierarchy of offices</figcaption></figure>", "np": "<h1 class=\"note-h1\">वेबरको कर्मचारीतन्त्र</h1><p class=\"note-paragraph\">नियन्त्रणको दायरा: $S = n$</p>"}',
     'richtext', false, false, now() - interval '70 days'),
    (513, 111, NULL, '{"en": "Taylor", "np": "टेलर"}', '{"en": "<p class=\"note-paragraph\">Time and motion studies.</p>"}',
     'richtext', false, false, now() - interval '69 days'),
    (514, 111, NULL, '{"en": "Principles", "np": "सिद्धान्त"}', '{"en": "<p class=\"note-paragraph\">Four principles of scientific management.</p>"}',
     'richtext', false, false, now() - interval '68 days'),
    (515, 111, NULL, '{"en": "Criticism", "np": "आलोचना"}', '{"en": "<p class=\"note-paragraph\">Critics call it mechanical.</p>"}',
     'richtext', false, false, now() - interval '67 days'),
    (516, 112, NULL, '{"en": "Budget cycle", "np": "बजेट चक्र"}', '{"en": "<p class=\"note-paragraph\">The budget is presented on Jestha 15.</p>"}',
     'richtext', false, false, now() - interval '60 days'),
    (517, 114, NULL, '{"en": "Principles", "np": "सिद्धान्तहरू"}',
     '{"en": "<p class=\"note-paragraph\">Participation, rule of law, transparency.</p>", "np": "<p class=\"note-paragraph\">सहभागिता, कानूनको शासन, पारदर्शिता।</p>"}',
     'richtext', false, false, now() - interval '50 days'),
    -- removed: never read, never counted
    (518, 101, NULL, '{"en": "Withdrawn note"}', '{"en": "<p>Old text.</p>"}', 'richtext', true, false, now() - interval '40 days'),
    -- past-question analyses: free on the first chapter, paid on the second and on the first book
    (531, NULL, 1010, '{"en": "Constitution: past questions 2075–2080", "np": "संविधान: विगतका प्रश्न २०७५–२०८०"}',
     '{"en": "<h2 class=\"note-h2\">What was asked</h2><p class=\"note-paragraph\">Amendments came up every year.</p>"}',
     'richtext', true, true, now() - interval '30 days'),
    (532, NULL, 1030, '{"en": "Geography: trend analysis", "np": "भूगोल: प्रवृत्ति विश्लेषण"}',
     '{"en": "<p class=\"note-paragraph\">Rivers dominate the geography questions.</p>"}',
     'richtext', false, true, now() - interval '29 days'),
    (533, NULL, 1001, '{"en": "Paper I: full analysis", "np": "प्रथम पत्र: पूर्ण विश्लेषण"}',
     '{"en": "<p class=\"note-paragraph\">Marks by chapter over six years.</p>"}',
     'richtext', false, true, now() - interval '28 days'),
    (541, 201, NULL, '{"en": "Governance defined"}', '{"en": "<p>Governance is the exercise of authority.</p>"}',
     'richtext', false, false, now() - interval '20 days'),
    (542, 202, NULL, '{"en": "Accountability"}', '{"en": "<p>Answerability and enforcement.</p>"}',
     'richtext', false, false, now() - interval '20 days'),
    (543, 205, NULL, '{"en": "Citizen charter"}', '{"en": "<p>Every office displays its charter.</p>"}',
     'richtext', false, false, now() - interval '20 days');
UPDATE public.note SET deleted_at = now() - interval '1 day' WHERE id = 518;
SELECT setval(pg_get_serial_sequence('public.note', 'id'), 10000);

-- Notices of course 1: every style, position and type, one switched off, one with an unknown type.
UPDATE public.course SET notices = '[
  {"title": {"en": "Welcome", "np": "स्वागत छ"}, "message": {"en": "New notes every week.", "np": "हरेक हप्ता नयाँ नोट।"},
   "type": "info", "display_style": "banner", "position": "top", "is_active": true, "dismissible": true},
  {"title": {"en": "Exam date", "np": "परीक्षा मिति"}, "message": {"en": "The written exam is on Poush 20.", "np": "लिखित परीक्षा पुष २० मा।"},
   "type": "warning", "display_style": "banner", "position": "bottom", "is_active": true, "dismissible": false},
  {"title": {"en": "Notice board", "np": "सूचना"}, "message": {"en": "Paper II notes are being revised.", "np": "दोस्रो पत्रका नोट परिमार्जन हुँदैछन्।"},
   "type": "error", "display_style": "modal", "position": "top", "is_active": true, "dismissible": true},
  {"title": {"en": "Model set", "np": "नमुना सेट"}, "message": {"en": "Model set 12 is out.", "np": "नमुना सेट १२ आएको छ।"},
   "type": "success", "display_style": "toast", "position": "top", "is_active": true, "dismissible": true},
  {"title": {"en": "Old notice"}, "message": {"en": "This notice is switched off."},
   "type": "info", "display_style": "banner", "position": "top", "is_active": false, "dismissible": true},
  {"message": {"en": "Tip: switch the language of titles with EN / ने."},
   "type": "tip", "display_style": "banner", "position": "bottom", "is_active": true, "dismissible": true}
]'::jsonb WHERE id = 1;
