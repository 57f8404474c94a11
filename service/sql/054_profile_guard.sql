-- A user edits their own profile, but not the columns the operator keeps: role (as before), whether the
-- account is active, who created it and when, and the modification stamp (set here).
CREATE OR REPLACE FUNCTION public.user_guard_role() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    IF current_user IN ('anon', 'authenticated') THEN
        IF TG_OP = 'INSERT' THEN
            NEW.role := 'student';
            NEW.is_active := true;
            NEW.created_by := NULL;
            NEW.created_at := now();
        ELSE
            NEW.role := OLD.role;
            NEW.id := OLD.id;
            NEW.is_active := OLD.is_active;
            NEW.created_by := OLD.created_by;
            NEW.created_at := OLD.created_at;
        END IF;
        NEW.modified_at := now();
    END IF;
    RETURN NEW;
END
$$;
