-- The optional choices of the profile form (education, current status) arrive as empty texts when
-- nothing was chosen: an empty text is "not set", like null.
CREATE OR REPLACE FUNCTION public.user_check_profile() RETURNS trigger
LANGUAGE plpgsql SET search_path = public AS $$
DECLARE
    problem text;
    district_of text;
BEGIN
    IF current_user NOT IN ('anon', 'authenticated') THEN
        RETURN NEW;
    END IF;
    -- The picture comes from the sign-in provider, never from the client.
    IF TG_OP = 'INSERT' THEN
        NEW.avatar_url := nullif(auth.jwt() -> 'user_metadata' ->> 'avatar_url', '');
    ELSE
        NEW.avatar_url := OLD.avatar_url;
    END IF;

    -- Province of the district, from the form's province and district lists.
    SELECT p INTO district_of FROM (VALUES
        ('Koshi Province', ARRAY['Bhojpur', 'Dhankuta', 'Ilam', 'Jhapa', 'Khotang', 'Morang', 'Okhaldhunga',
            'Panchthar', 'Sankhuwasabha', 'Solukhumbu', 'Sunsari', 'Taplejung', 'Terhathum', 'Udayapur']),
        ('Madhesh Province', ARRAY['Bara', 'Dhanusha', 'Mahottari', 'Parsa', 'Rautahat', 'Saptari', 'Sarlahi',
            'Siraha']),
        ('Bagmati Province', ARRAY['Bhaktapur', 'Chitwan', 'Dhading', 'Dolakha', 'Kathmandu', 'Kavrepalanchok',
            'Lalitpur', 'Makwanpur', 'Nuwakot', 'Ramechhap', 'Rasuwa', 'Sindhuli', 'Sindhupalchok']),
        ('Gandaki Province', ARRAY['Baglung', 'Gorkha', 'Kaski', 'Lamjung', 'Manang', 'Mustang', 'Myagdi',
            'Nawalpur', 'Parbat', 'Syangja', 'Tanahun']),
        ('Lumbini Province', ARRAY['Arghakhanchi', 'Banke', 'Bardiya', 'Dang', 'Gulmi', 'Kapilvastu', 'Palpa',
            'Parasi', 'Pyuthan', 'Rolpa', 'Eastern Rukum', 'Rupandehi']),
        ('Karnali Province', ARRAY['Dailekh', 'Dolpa', 'Humla', 'Jajarkot', 'Jumla', 'Kalikot', 'Mugu',
            'Western Rukum', 'Salyan', 'Surkhet']),
        ('Sudurpashchim Province', ARRAY['Achham', 'Baitadi', 'Bajhang', 'Bajura', 'Dadeldhura', 'Darchula',
            'Doti', 'Kailali', 'Kanchanpur'])) AS t(p, districts)
    WHERE NEW.location_district = ANY (districts);

    problem := CASE
        WHEN NEW.username IS NOT NULL AND char_length(btrim(NEW.username)) < 3 THEN 'username'
        WHEN NEW.phone_number IS NOT NULL AND NEW.phone_number !~ '^(98|97)[0-9]{8}$' THEN 'phone_number'
        -- a day of slack for the caller's time zone
        WHEN NEW.dob IS NOT NULL AND (NEW.dob > (current_date + 1 - interval '16 years')::date
                                      OR NEW.dob < date '1900-01-01') THEN 'dob'
        WHEN NEW.gender IS NOT NULL AND NEW.gender NOT IN ('male', 'female', 'other', 'prefer_not_to_say') THEN 'gender'
        WHEN NEW.location_district IS NOT NULL AND district_of IS NULL THEN 'location_district'
        WHEN NEW.location_province IS NOT NULL AND NEW.location_province NOT IN ('Koshi Province', 'Madhesh Province',
            'Bagmati Province', 'Gandaki Province', 'Lumbini Province', 'Karnali Province', 'Sudurpashchim Province')
            THEN 'location_province'
        WHEN NEW.location_province IS NOT NULL AND NEW.location_district IS NOT NULL
             AND district_of <> NEW.location_province THEN 'location_district'
        WHEN coalesce(NEW.education_level, '') <> '' AND NEW.education_level NOT IN ('SEE', 'SLC', '+2', 'Intermediate',
            'Certificate', 'Diploma', 'Bachelor', 'Master', 'PhD', 'Other') THEN 'education_level'
        WHEN coalesce(NEW.current_status, '') <> '' AND NEW.current_status NOT IN ('Student', 'Working', 'Preparing full-time',
            'Job Seeker', 'Entrepreneur', 'Other') THEN 'current_status'
        WHEN NEW.has_completed_onboarding AND (NEW.username IS NULL OR NEW.phone_number IS NULL OR NEW.dob IS NULL
             OR NEW.gender IS NULL OR NEW.location_province IS NULL OR NEW.location_district IS NULL)
            THEN 'has_completed_onboarding'
    END;
    IF problem IS NOT NULL THEN
        RAISE EXCEPTION 'The profile value of % is not valid', problem USING ERRCODE = '23514', COLUMN = problem;
    END IF;
    RETURN NEW;
END
$$;
