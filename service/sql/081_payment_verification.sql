-- Staff verification: an admin moves a pending payment to a final status with notes. "completed" grants
-- the course for the tier's duration (from the end of a still valid enrollment, else from now) and
-- counts one use of the applied promotion: uses are counted when a payment is accepted, so a pending or
-- rejected payment never uses up an offer.
CREATE OR REPLACE FUNCTION public.verify_payment(p_payment_id bigint, p_status text, p_notes text DEFAULT NULL)
RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public AS $$
DECLARE
    pay public.payments;
    e public.course_enrollment;
    new_expiry timestamptz;
BEGIN
    IF NOT public.current_user_has_role('admin') THEN
        RAISE EXCEPTION 'Only administrators can verify payments' USING ERRCODE = '42501';
    END IF;
    IF p_status IS NULL OR p_status NOT IN ('completed', 'failed', 'refunded', 'cancelled', 'rejected') THEN
        RAISE EXCEPTION 'A verified payment is completed, failed, refunded, cancelled or rejected'
            USING ERRCODE = 'PT422';
    END IF;
    SELECT * INTO pay FROM public.payments WHERE id = p_payment_id AND deleted_at IS NULL FOR UPDATE;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Payment not found' USING ERRCODE = 'PT404';
    END IF;
    IF pay.status <> 'pending_verification' THEN
        RAISE EXCEPTION 'This payment was already verified (%)', pay.status USING ERRCODE = 'PT409';
    END IF;

    IF p_status = 'completed' THEN
        SELECT * INTO e FROM public.course_enrollment
        WHERE user_id = pay.user_id AND course_id = pay.course_id AND deleted_at IS NULL
        ORDER BY (is_active AND (expiry_date IS NULL OR expiry_date > now())) DESC, created_at DESC
        LIMIT 1 FOR UPDATE;
        IF FOUND AND e.is_active AND e.expiry_date IS NULL THEN
            NULL; -- already open for good
        ELSIF FOUND AND e.is_active AND e.expiry_date > now() THEN
            new_expiry := e.expiry_date + make_interval(days => pay.duration_days);
            UPDATE public.course_enrollment SET expiry_date = new_expiry, pricing_tier_id = pay.pricing_tier_id
            WHERE id = e.id;
        ELSIF FOUND THEN
            new_expiry := now() + make_interval(days => pay.duration_days);
            UPDATE public.course_enrollment
            SET is_active = true, enrollment_date = now(), expiry_date = new_expiry,
                pricing_tier_id = pay.pricing_tier_id
            WHERE id = e.id;
        ELSE
            new_expiry := now() + make_interval(days => pay.duration_days);
            INSERT INTO public.course_enrollment (user_id, course_id, pricing_tier_id, enrollment_date, expiry_date,
                                                  is_active)
            VALUES (pay.user_id, pay.course_id, pay.pricing_tier_id, now(), new_expiry, true);
        END IF;
        IF pay.applied_promotion_id IS NOT NULL THEN
            UPDATE public.promotions SET uses_count = uses_count + 1 WHERE id = pay.applied_promotion_id;
        END IF;
    END IF;

    UPDATE public.payments
    SET status = p_status, verification_notes = nullif(btrim(p_notes), ''), verified_by = auth.uid(),
        verified_at = now()
    WHERE id = pay.id;
    RETURN jsonb_build_object('id', pay.id, 'status', p_status, 'expiry_date', new_expiry);
END
$$;
REVOKE ALL ON FUNCTION public.verify_payment(bigint, text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.verify_payment(bigint, text, text) TO authenticated;
