-- Functions are private by default, for databases made before that default was set, and each
-- existing function is executable by exactly the roles that call it (function-grants lists them;
-- a test compares the database with that list).
ALTER DEFAULT PRIVILEGES REVOKE EXECUTE ON FUNCTIONS FROM PUBLIC;
REVOKE EXECUTE ON ALL FUNCTIONS IN SCHEMA public, auth FROM PUBLIC;

-- Claim helpers and the role check that policies call as the requesting role.
GRANT EXECUTE ON FUNCTION auth.jwt(), auth.uid(), auth.role(), auth.email() TO anon, authenticated;
GRANT EXECUTE ON FUNCTION public.current_user_has_role(text) TO anon, authenticated;

-- Procedures the client calls.
GRANT EXECUTE ON FUNCTION public.get_resolved_settings(text, text) TO anon, authenticated;
GRANT EXECUTE ON FUNCTION public.register_push_token(text) TO authenticated;
GRANT EXECUTE ON FUNCTION public.log_user_device(text, text, text, text, text, text) TO authenticated;
GRANT EXECUTE ON FUNCTION public.update_user_interests(bigint[]) TO authenticated;
GRANT EXECUTE ON FUNCTION public.upsert_user_preference(text, text) TO authenticated;
-- Activity is recorded for a signed-in user only; an anonymous batch has no one to belong to.
REVOKE EXECUTE ON FUNCTION public.flush_activity_events(jsonb) FROM anon;
GRANT EXECUTE ON FUNCTION public.flush_activity_events(jsonb) TO authenticated;
