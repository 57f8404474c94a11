-- A payment only for a course the caller can see. The submission runs with definer rights, past the
-- course's read rule, so it applies that rule itself: a hidden course (or one in a hidden category)
-- is sold only to those it is open to, and to anyone else it is as unknown as a missing one.
CREATE OR REPLACE FUNCTION public.handle_pmt_submission_v2(p_course_id bigint, p_pricing_tier_id bigint,
    p_screenshot_path text, p_amount numeric, p_discount_amount numeric DEFAULT 0,
    p_applied_promotion_id bigint DEFAULT NULL, p_applied_promotion_tier_discount_id bigint DEFAULT NULL)
RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public AS $$
DECLARE
    caller uuid := auth.uid();
    c public.course;
    t public.course_pricing_tiers;
    d public.promotion_tier_discounts;
    p public.promotions;
    expected numeric;
    saving numeric;
    new_id bigint;
BEGIN
    IF caller IS NULL THEN
        RAISE EXCEPTION 'Sign in to submit a payment' USING ERRCODE = '42501';
    END IF;
    SELECT * INTO c FROM public.course WHERE id = p_course_id AND deleted_at IS NULL;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Course not found' USING ERRCODE = 'PT404';
    END IF;
    -- Only a course the caller may read is for sale to them (the course's own read rule): listed publicly,
    -- already theirs (a hidden batch its students renew), or any for an admin. Any other reads as
    -- unknown, so no refusal tells a caller about a course or plan they cannot see.
    IF NOT ((NOT c.is_hidden AND EXISTS (SELECT 1 FROM public.category k
                                         WHERE k.id = c.category_id AND k.visibility AND k.deleted_at IS NULL))
            OR public.current_user_has_role('admin')
            OR EXISTS (SELECT 1 FROM public.course_enrollment e
                       WHERE e.course_id = c.id AND e.user_id = caller AND e.deleted_at IS NULL)) THEN
        RAISE EXCEPTION 'Course not found' USING ERRCODE = 'PT404';
    END IF;
    IF c.is_free THEN
        RAISE EXCEPTION 'This course is free: there is nothing to pay' USING ERRCODE = 'PT422';
    END IF;
    SELECT * INTO t FROM public.course_pricing_tiers WHERE id = p_pricing_tier_id;
    IF NOT FOUND OR t.course_id <> c.id THEN
        RAISE EXCEPTION 'This plan does not belong to the course' USING ERRCODE = 'PT422';
    END IF;
    IF NOT t.is_active OR t.deleted_at IS NOT NULL THEN
        RAISE EXCEPTION 'This plan is no longer on sale' USING ERRCODE = 'PT422';
    END IF;

    -- The proof: the caller's own upload in the "payment" bucket, not used by any payment yet.
    IF p_screenshot_path IS NULL
       OR left(p_screenshot_path, length('screenshots/' || caller::text || '_')) <> 'screenshots/' || caller::text || '_'
       OR position('/' IN substr(p_screenshot_path, length('screenshots/') + 1)) > 0 THEN
        RAISE EXCEPTION 'The payment proof must be your own upload' USING ERRCODE = 'PT422';
    END IF;
    IF NOT EXISTS (SELECT 1 FROM storage.objects o
                   WHERE o.bucket_id = 'payment' AND o.name = p_screenshot_path AND o.owner = caller) THEN
        RAISE EXCEPTION 'The payment proof was not found: upload it again' USING ERRCODE = 'PT422';
    END IF;
    IF EXISTS (SELECT 1 FROM public.payments WHERE payment_screenshot_path = p_screenshot_path) THEN
        RAISE EXCEPTION 'This payment proof was already submitted' USING ERRCODE = 'PT409';
    END IF;

    -- The offer, when one is named: a row of this tier whose promotion is live now.
    IF p_applied_promotion_tier_discount_id IS NOT NULL OR p_applied_promotion_id IS NOT NULL THEN
        SELECT * INTO d FROM public.promotion_tier_discounts
        WHERE id = p_applied_promotion_tier_discount_id AND deleted_at IS NULL;
        IF NOT FOUND OR d.course_pricing_tier_id <> t.id OR d.promotion_id IS DISTINCT FROM p_applied_promotion_id THEN
            RAISE EXCEPTION 'This offer does not apply to the chosen plan' USING ERRCODE = 'PT422';
        END IF;
        SELECT * INTO p FROM public.promotions WHERE id = d.promotion_id;
        IF NOT FOUND OR NOT public.promotion_is_live(p, now()) THEN
            RAISE EXCEPTION 'This offer has ended or is no longer available' USING ERRCODE = 'PT410';
        END IF;
        expected := public.promotion_discounted_price(t.price, d.discount_type, d.discount_value);
    ELSE
        expected := t.price;
    END IF;
    saving := t.price - expected;
    IF p_amount IS NULL OR p_amount <> expected OR coalesce(p_discount_amount, 0) <> saving THEN
        RAISE EXCEPTION 'The price of this plan has changed: Rs. % to pay, Rs. % off', expected, saving
            USING ERRCODE = 'PT409', HINT = 'price_changed';
    END IF;

    IF EXISTS (SELECT 1 FROM public.payments
               WHERE user_id = caller AND course_id = c.id AND status = 'pending_verification'
                 AND deleted_at IS NULL) THEN
        RAISE EXCEPTION 'A payment for this course is already awaiting verification' USING ERRCODE = 'PT409';
    END IF;
    BEGIN
        INSERT INTO public.payments (user_id, course_id, pricing_tier_id, duration_days, amount, discount_amount,
                                     applied_promotion_id, applied_promotion_tier_discount_id,
                                     payment_screenshot_path)
        VALUES (caller, c.id, t.id, t.duration_days, expected, saving, d.promotion_id, d.id, p_screenshot_path)
        RETURNING id INTO new_id;
    EXCEPTION WHEN unique_violation THEN
        -- a submission running at the same moment got there first
        RAISE EXCEPTION 'A payment for this course is already awaiting verification' USING ERRCODE = 'PT409';
    END;
    RETURN jsonb_build_object('id', new_id, 'status', 'pending_verification', 'amount', expected,
                              'discount_amount', saving);
END
$$;
