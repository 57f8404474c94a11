-- Notices of course 2: the styles and positions course 1 leaves out. A modal at the bottom that cannot
-- be dismissed (no "do not display again"), and a toast at the bottom without a title (titled by its
-- type) that stays 8 seconds.
UPDATE public.course SET notices = '[
  {"title": {"en": "Syllabus change", "np": "पाठ्यक्रम परिवर्तन"},
   "message": {"en": "The 2082 syllabus adds a unit on digital governance.", "np": "२०८२ को पाठ्यक्रममा डिजिटल सुशासनको एकाइ थपिएको छ।"},
   "type": "warning", "display_style": "modal", "position": "bottom", "is_active": true, "dismissible": false},
  {"message": {"en": "Live class on Saturday at 7 am.", "np": "शनिबार बिहान ७ बजे प्रत्यक्ष कक्षा।"},
   "type": "warning", "display_style": "toast", "position": "bottom", "is_active": true, "dismissible": false},
  {"title": {"en": "Old modal"}, "message": {"en": "Switched off."},
   "type": "error", "display_style": "modal", "position": "top", "is_active": false, "dismissible": true}
]'::jsonb WHERE id = 2;
