-- Activity batches are counted by the events offered, not the rows stored: a resent batch costs the
-- same work, so at most 600 events a minute are taken from one user whether or not they are new (a
-- caller over that is answered 429), besides at most 200 events a call.
CREATE SCHEMA IF NOT EXISTS internal;
REVOKE ALL ON SCHEMA internal FROM PUBLIC;
CREATE TABLE IF NOT EXISTS internal.activity_rate (
    user_id uuid PRIMARY KEY REFERENCES auth.users (id) ON DELETE CASCADE,
    window_start timestamptz NOT NULL,
    events integer NOT NULL
);

CREATE OR REPLACE FUNCTION public.flush_activity_events(p_events jsonb) RETURNS jsonb
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, internal AS $$
DECLARE
    ev jsonb;
    accepted integer := 0;
    skipped integer := 0;
    offered integer;
BEGIN
    IF auth.uid() IS NULL THEN
        RAISE EXCEPTION 'not signed in' USING ERRCODE = '42501';
    END IF;
    IF p_events IS NULL OR jsonb_typeof(p_events) <> 'array' THEN
        RAISE EXCEPTION 'p_events must be a list' USING ERRCODE = '22023';
    END IF;
    IF jsonb_array_length(p_events) > 200 THEN
        RAISE EXCEPTION 'too many events in one batch' USING ERRCODE = '22023',
            DETAIL = 'A batch holds at most 200 events.';
    END IF;
    -- Counted per minute; the row lock also takes one batch of a user at a time.
    INSERT INTO internal.activity_rate AS r (user_id, window_start, events)
    VALUES (auth.uid(), now(), jsonb_array_length(p_events))
    ON CONFLICT (user_id) DO UPDATE SET
        events = CASE WHEN r.window_start > now() - interval '1 minute' THEN r.events + EXCLUDED.events
                      ELSE EXCLUDED.events END,
        window_start = CASE WHEN r.window_start > now() - interval '1 minute' THEN r.window_start ELSE now() END
    RETURNING r.events INTO offered;
    IF offered > 600 THEN
        RAISE EXCEPTION 'too many events' USING ERRCODE = 'PT429',
            DETAIL = 'At most 600 events a minute are recorded for one user.';
    END IF;
    FOR ev IN SELECT value FROM jsonb_array_elements(p_events) LOOP
        BEGIN
            IF jsonb_typeof(ev) <> 'object' THEN
                RAISE EXCEPTION 'not an event' USING ERRCODE = '22023';
            END IF;
            IF ev ->> 'event_type' = 'session' AND coalesce(ev ->> 'id', '') <> ''
               AND ((ev ? 'started_at') <> (ev ? 'ended_at')) THEN
                INSERT INTO public.activity_events (user_id, event_type, session_id, started_at, ended_at, payload, event_key)
                VALUES (auth.uid(), 'session', ev ->> 'id', (ev ->> 'started_at')::timestamptz,
                        (ev ->> 'ended_at')::timestamptz, ev, md5(ev::text))
                ON CONFLICT DO NOTHING;
            ELSIF ev ->> 'event_type' = 'screen_view' AND coalesce(ev ->> 'session_id', '') <> ''
               AND ev ->> 'entity_type' IN ('home', 'course', 'checkout', 'qr', 'notes', 'mcq', 'read_mode', 'flashcard', 'subjective_qn')
               AND jsonb_typeof(ev -> 'duration_seconds') = 'number' THEN
                INSERT INTO public.activity_events (user_id, event_type, session_id, entity_type, entity_id, entered_at,
                                                    duration_seconds, payload, event_key)
                VALUES (auth.uid(), 'screen_view', ev ->> 'session_id', ev ->> 'entity_type', ev ->> 'entity_id',
                        (ev ->> 'entered_at')::timestamptz, floor((ev ->> 'duration_seconds')::numeric)::integer,
                        ev, md5(ev::text))
                ON CONFLICT DO NOTHING;
            ELSE
                RAISE EXCEPTION 'malformed event' USING ERRCODE = '22023';
            END IF;
            accepted := accepted + 1;
        EXCEPTION WHEN data_exception OR check_violation OR invalid_parameter_value THEN
            skipped := skipped + 1;
        END;
    END LOOP;
    RETURN jsonb_build_object('success', true, 'accepted', accepted, 'skipped', skipped);
END
$$;
