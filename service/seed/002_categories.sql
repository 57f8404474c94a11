-- A bilingual, nested category tree with images in the "kor-vana" bucket.
INSERT INTO public.category (id, parent_id, category_name, description, image_path, "order", short_code, category_data) VALUES
    (1, NULL, '{"en": "Public Service Commission", "np": "लोक सेवा आयोग"}',
     '{"en": "Civil service examinations", "np": "निजामती सेवाका परीक्षाहरू"}', 'categories/psc.png', 1, 'PSC', '{"id": 1}'),
    (2, 1, '{"en": "Section Officer", "np": "शाखा अधिकृत"}', NULL, 'categories/section-officer.png', 1, NULL, '{"id": 2}'),
    (3, 1, '{"en": "Nayab Subba", "np": "नायब सुब्बा"}', NULL, 'categories/nayab-subba.png', 2, NULL, '{"id": 3}'),
    (4, 1, '{"en": "Kharidar", "np": "खरिदार"}', NULL, 'categories/kharidar.png', 3, NULL, '{"id": 4}'),
    (5, NULL, '{"en": "Banking", "np": "बैंकिङ"}', '{"en": "Bank examinations", "np": "बैंकका परीक्षाहरू"}',
     'categories/banking.png', 2, NULL, '{"id": 5}'),
    (6, 5, '{"en": "Nepal Rastra Bank", "np": "नेपाल राष्ट्र बैंक"}', NULL, 'categories/nrb.png', 1, 'NRB', '{"id": 6}'),
    (7, 5, '{"en": "Commercial Banks", "np": "वाणिज्य बैंक"}', NULL, 'categories/commercial-banks.png', 2, NULL, '{"id": 7}'),
    (8, NULL, '{"en": "Teacher Service Commission", "np": "शिक्षक सेवा आयोग"}', NULL, 'categories/tsc.png', 3, 'TSC', '{"id": 8}'),
    (9, 8, '{"en": "Primary Level", "np": "प्राथमिक तह"}', NULL, 'categories/primary.png', 1, NULL, '{"id": 9}'),
    (10, 8, '{"en": "Secondary Level", "np": "माध्यमिक तह"}', NULL, 'categories/secondary.png', 2, NULL, '{"id": 10}'),
    (11, NULL, '{"en": "Nepal Police", "np": "नेपाल प्रहरी"}', NULL, 'categories/police.png', 4, NULL, '{"id": 11}'),
    (12, NULL, '{"en": "Engineering", "np": "इन्जिनियरिङ"}', NULL, 'categories/engineering.png', NULL, NULL, '{"id": 12}');
-- Not shown to users: one hidden, one deleted.
INSERT INTO public.category (id, parent_id, category_name, image_path, "order", visibility, deleted_at, category_data) VALUES
    (13, NULL, '{"en": "Health Service (draft)", "np": "स्वास्थ्य सेवा"}', NULL, 5, false, NULL, '{"id": 13}'),
    (14, 5, '{"en": "Old Banking Track", "np": "पुरानो"}', NULL, 9, true, '2026-01-01T00:00:00Z', '{"id": 14}');
SELECT setval(pg_get_serial_sequence('public.category', 'id'), 100);

INSERT INTO public.user_selected_category (user_id, category_id) VALUES
    ('00000000-0000-4000-a000-000000000003', 2),
    ('00000000-0000-4000-a000-000000000003', 6);
