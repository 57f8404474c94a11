-- Remote settings and the desktop update policy.
INSERT INTO public.app_settings (key, value, platform, priority) VALUES
    ('auth.reviewer_mode', 'true', 'all', 0),
    ('exam_only_course_id', 'null', 'all', 0);

INSERT INTO public.system_settings (config_key, config_value, platform, version_range, priority, is_active, is_public, description)
VALUES
    ('desktop.update', '{
        "version": "2.2.17",
        "min_version": "2.0.0",
        "recommended_version": "2.2.17",
        "is_maintenance_mode": false,
        "notes": "Demo policy of the local service: the running build is current.",
        "pub_date": "2026-12-01T00:00:00Z",
        "platforms": {
            "windows-x86_64": {
                "url": "https://downloads.korvana.invalid/desktop/2.2.17/Korvana_2.2.17_x64-setup.exe",
                "signature": "dW50cnVzdGVkIGNvbW1lbnQ6IGRlbW8gc2lnbmF0dXJlIHBsYWNlaG9sZGVy"
            }
        }
    }', 'desktop', '*', 10, true, true, 'Desktop update policy (demo)'),
    ('desktop.update', '{"version": "2.0.0", "notes": "Superseded policy"}', 'desktop', '*', 1, true, true,
     'Older policy, outranked by priority'),
    ('desktop.manifest', '{
        "version": "2.2.17",
        "notes": "Korvana 2.2.17",
        "pub_date": "2026-12-01T00:00:00Z",
        "platforms": {
            "windows-x86_64-nsis": {
                "url": "https://downloads.korvana.invalid/desktop/2.2.17/Korvana_2.2.17_x64-setup.exe",
                "signature": "dW50cnVzdGVkIGNvbW1lbnQ6IGRlbW8gc2lnbmF0dXJlIHBsYWNlaG9sZGVy"
            }
        }
    }', 'desktop', '*', 10, true, false, 'Update manifest served by desktop-update-manifest (demo)');
