/*
 * Serves the auth endpoints: the password, refresh-token and PKCE token grants, the current-user
 * lookup, sign-out by scope, a fixed settings reply, and an HTML account chooser whose forms post
 * to authChoose, which redirects back with either a session in the fragment or a one-time code.
 * New sign-ins go through issueSession, which stores a session row and a hashed refresh token and
 * then builds the signed access token with sessionJson from userJson's row. Refresh tokens and
 * auth codes are stored only as SHA-256 hex hashes; the raw values go to the client. Failures
 * specific to auth are thrown as AuthFailure inside authToken and answered by sendAuthFailure,
 * while database errors go through raise. allowedRedirect checks the return address both when the
 * chooser is shown and when a choice is posted.
 */
#include "Crypto.h"
#include "Gateway.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

namespace korvana::service {

namespace {

// Auth errors carry the auth service's own shape; "msg" is what clients show.
struct AuthFailure {
    // HTTP status of the reply, also echoed as the body's numeric "code" field.
    int status;
    std::string errorCode;
    std::string message;
    // Used when a failure gives no fourth value, as the invalid-credential, refresh-token and
    // flow-state failures do.
    std::string error = "invalid_grant";
};

// The message is written twice, as msg and error_description, so a client reading either field
// gets the same text.
void sendAuthFailure(http::Response &res, const AuthFailure &f)
{
    QJsonObject o;
    o["code"] = f.status;
    o["error_code"] = QString::fromStdString(f.errorCode);
    o["msg"] = QString::fromStdString(f.message);
    o["error"] = QString::fromStdString(f.error);
    o["error_description"] = QString::fromStdString(f.message);
    sendJson(res, f.status, o);
}

QJsonObject bodyObject(const http::Request &req)
{
    // Malformed JSON, an empty body and non-object JSON such as an array all fail isObject and end
    // as a 400 validation_failed.
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(req.body));
    if (!doc.isObject())
        throw AuthFailure { 400, "validation_failed", "Request body must be a JSON object", "invalid_request" };
    return doc.object();
}

// Escapes the five characters that matter in element text and in single- or double-quoted
// attributes; every other byte, including multi-byte UTF-8, is copied unchanged.
std::string htmlEscape(const std::string &s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string urlEncode(const std::string &s)
{
    // Percent-encodes everything but letters, digits and -._~, so the value fits inside a query or
    // fragment; a space becomes %20.
    return QUrl::toPercentEncoding(QString::fromStdString(s)).toStdString();
}

// Adds query parameters to a URL, before any fragment.
std::string withQuery(const std::string &url, const std::string &query)
{
    const size_t hash = url.find('#');
    std::string base = hash == std::string::npos ? url : url.substr(0, hash);
    base += (base.find('?') == std::string::npos ? "?" : "&") + query;
    return base;
}

} // namespace

std::optional<std::string> Gateway::allowedRedirect(const std::string &raw) const
{
    // The address is parsed and rebuilt, never copied into a header or a page: anything that is not a
    // plain absolute URL (control characters, blanks, user information) is refused outright.
    if (raw.empty() || raw.size() > 2048)
        return std::nullopt;
    // Compared as unsigned bytes, so controls, space and DEL are refused while UTF-8 bytes of 0x80
    // and above pass on to the URL parser.
    for (const unsigned char c : raw)
        if (c <= 0x20 || c == 0x7f)
            return std::nullopt;
    // StrictMode makes isValid fail on input that tolerant parsing would silently correct.
    const QUrl url(QString::fromStdString(raw), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return std::nullopt;
    bool allowed = url.scheme() == QLatin1String("http") && url.host() == QLatin1String("127.0.0.1")
        && url.path() == QLatin1String("/auth/callback");
    // auth.redirect_origins is a comma-separated list; each entry is trimmed and parsed as its own
    // URL, and the loop ends at the first match or after the last entry.
    const std::string origins = settings_.get("auth.redirect_origins");
    size_t start = 0;
    while (!allowed && start < origins.size()) {
        const size_t comma = origins.find(',', start);
        const QUrl origin(QString::fromStdString(
                              origins.substr(start, comma == std::string::npos ? std::string::npos : comma - start))
                              .trimmed(),
            QUrl::StrictMode);
        const QString base = origin.path();
        // A match needs the same scheme, host and port, where an unspecified port is -1, so an
        // entry without a port does not match a URL spelling out :443; if the entry has a path,
        // the target path must equal it or lie below it at a slash, so /app admits /app and /app/x
        // but not /apps.
        allowed = origin.isValid() && !origin.host().isEmpty() && url.scheme() == origin.scheme()
            && url.host() == origin.host() && url.port() == origin.port()
            && (base.isEmpty() || url.path() == base || url.path().startsWith(base + QLatin1Char('/')));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    if (!allowed)
        return std::nullopt;
    // FullyEncoded percent-encodes non-ASCII and other special characters, so the result can go
    // into a Location header or an HTML attribute.
    return url.toString(QUrl::FullyEncoded).toStdString();
}

// Builds the client-facing user object in SQL as one JSON text; an unknown id, an id that fails
// the uuid cast or any query failure yields an empty object, which authUser answers as
// user_not_found.
QJsonObject Gateway::userJson(const std::string &userId)
{
    const Outcome out = db_->run(kServiceRole,
        {
            { R"(SELECT json_build_object('id', id, 'aud', 'authenticated', 'role', 'authenticated', 'email', email,
                 'email_confirmed_at', email_confirmed_at, 'phone', '', 'confirmed_at', email_confirmed_at,
                 'last_sign_in_at', last_sign_in_at,
                 'app_metadata', json_build_object('provider', provider, 'providers', json_build_array(provider)),
                 'user_metadata', raw_user_meta_data, 'identities', '[]'::json,
                 'created_at', created_at, 'updated_at', updated_at, 'is_anonymous', false)::text
             FROM auth.users WHERE id = $1::uuid)",
                { userId } },
        });
    if (!out.ok() || out.results[0].empty())
        return {};
    return QJsonDocument::fromJson(QByteArray::fromStdString(out.results[0].text())).object();
}

// iat, exp and expires_at share one reading of the clock so they agree: expiry 3600 read at second
// 1000 gives exp and expires_at 4600 and expires_in 3600.
static QJsonObject sessionJson(const QJsonObject &user, const std::string &sessionId, const std::string &refresh,
    const std::string &secret, qint64 expiry, const std::string &issuer)
{
    const qint64 now = nowSeconds();
    QJsonObject claims;
    claims["aud"] = "authenticated";
    claims["iss"] = QString::fromStdString(issuer);
    claims["sub"] = user.value("id");
    claims["email"] = user.value("email");
    claims["phone"] = "";
    claims["role"] = "authenticated";
    claims["aal"] = "aal1";
    claims["session_id"] = QString::fromStdString(sessionId);
    claims["is_anonymous"] = false;
    claims["app_metadata"] = user.value("app_metadata");
    claims["user_metadata"] = user.value("user_metadata");
    claims["iat"] = now;
    claims["exp"] = now + expiry;
    QJsonObject s;
    s["access_token"] = QString::fromStdString(crypto::signJwt(claims, secret));
    s["token_type"] = "bearer";
    s["expires_in"] = expiry;
    s["expires_at"] = now + expiry;
    s["refresh_token"] = QString::fromStdString(refresh);
    s["user"] = user;
    return s;
}

// One statement inserts the session, stores the SHA-256 hex of the new refresh token against it
// and stamps last_sign_in_at; the raw token only travels back in the reply.
QJsonObject Gateway::issueSession(const std::string &userId)
{
    const std::string refresh = crypto::randomToken(24);
    const Outcome out = db_->run(kServiceRole,
        {
            { R"(WITH s AS (INSERT INTO auth.sessions (user_id) VALUES ($1::uuid) RETURNING id),
                  t AS (INSERT INTO auth.refresh_tokens (token_hash, session_id) SELECT $2, id FROM s RETURNING session_id),
                  u AS (UPDATE auth.users SET last_sign_in_at = now() WHERE id = $1::uuid RETURNING id)
             SELECT t.session_id FROM t, u)",
                { userId, crypto::sha256Hex(refresh) } },
        });
    if (!out.ok())
        raise(*out.error, Caller {});
    return sessionJson(userJson(userId), out.results[0].text(), refresh, secret_, jwtExpiry_,
        "http://127.0.0.1:" + std::to_string(port_) + "/auth/v1");
}

void Gateway::authToken(const http::Request &req, http::Response &res)
{
    // Called for its own checks on the request; none of the grants needs the Caller it returns.
    authenticate(req);
    // The grant type comes from the request parameters, while the credentials come from the JSON
    // body.
    const std::string grant = req.param("grant_type");
    try {
        const QJsonObject body = bodyObject(req);
        if (grant == "password") {
            const std::string email = body.value("email").toString().trimmed().toLower().toStdString();
            const std::string password = body.value("password").toString().toStdString();
            const Outcome out = db_->run(
                kServiceRole, { { "SELECT id, encrypted_password FROM auth.users WHERE email = $1", { email } } });
            if (!out.ok())
                raise(*out.error, Caller {});
            // Hash even for unknown accounts so timing does not tell which e-mails exist.
            static const std::string dummy = crypto::hashPassword("korvana-no-such-account");
            // An account counts as known only when a row exists and at(0, 1) holds a stored hash;
            // otherwise the static dummy hash, computed once on first use, is verified so the work
            // stays the same.
            const bool known = !out.results[0].empty() && out.results[0].at(0, 1);
            // Bounded concurrency keeps memory bounded however many sign-ins arrive at once.
            const std::optional<bool> checked
                = passwordChecks_->verify(known ? out.results[0].text(0, 1) : dummy, password);
            // An empty result is answered as 503 temporarily_unavailable, so the client retries
            // rather than seeing a credential error.
            if (!checked)
                throw AuthFailure { 503, "over_request_rate_limit", "Too many sign-ins at once; try again shortly",
                    "temporarily_unavailable" };
            // known is tested only after verify, so an unknown e-mail and a wrong password take
            // the same time and get the same 400 invalid_credentials.
            const bool valid = *checked && known;
            if (!valid)
                throw AuthFailure { 400, "invalid_credentials", "Invalid login credentials" };
            sendJson(res, 200, issueSession(out.results[0].text()));
            return;
        }
        if (grant == "refresh_token") {
            const std::string token = body.value("refresh_token").toString().toStdString();
            if (token.empty())
                throw AuthFailure { 400, "refresh_token_not_found", "Invalid Refresh Token: Refresh Token Not Found" };
            // Only the hash is looked up; the raw token from the body never reaches the database.
            const std::string hash = crypto::sha256Hex(token);
            // The next token follows from this one, so concurrent refreshes of one token agree on it.
            const std::string fresh = crypto::derivedToken(token, secret_);
            // Rotation in one statement: revoke the presented token if it is unrevoked and its
            // session is live, then insert the derived successor in the same session; zero rows
            // means the token was not live.
            Outcome out = db_->run(kServiceRole,
                { { R"(WITH old AS (
                         UPDATE auth.refresh_tokens r SET revoked = true, revoked_at = now() FROM auth.sessions s
                         WHERE r.token_hash = $1 AND NOT r.revoked AND s.id = r.session_id AND s.revoked_at IS NULL
                         RETURNING r.session_id, s.user_id),
                     new AS (INSERT INTO auth.refresh_tokens (token_hash, session_id)
                             SELECT $2, session_id FROM old RETURNING session_id)
                     SELECT old.session_id, old.user_id FROM old, new)",
                    { hash, crypto::sha256Hex(fresh) } } });
            if (!out.ok())
                raise(*out.error, Caller {});
            // Matches only when the old token was revoked within the last
            // auth.refresh_reuse_interval_seconds (default 10) and its derived successor is still
            // unrevoked in the same live session; a retry 3 s after rotation succeeds, one 30 s
            // later falls through.
            if (out.results[0].empty()) {
                // Rotated moments ago (a concurrent refresh, a retried request): answer the same next token
                // while it is still the live one.
                out = db_->run(kServiceRole,
                    { { R"(SELECT r.session_id, s.user_id FROM auth.refresh_tokens r
                         JOIN auth.sessions s ON s.id = r.session_id AND s.revoked_at IS NULL
                         JOIN auth.refresh_tokens c ON c.token_hash = $2 AND c.session_id = r.session_id AND NOT c.revoked
                         WHERE r.token_hash = $1 AND r.revoked
                           AND r.revoked_at > now() - make_interval(secs => $3::double precision))",
                        { hash, crypto::sha256Hex(fresh),
                            std::to_string(settings_.getInt("auth.refresh_reuse_interval_seconds", 10)) } } });
                if (!out.ok())
                    raise(*out.error, Caller {});
            }
            // No row yet means the token never existed or was revoked outside the grace window;
            // the statement then revokes every session that held it and all of their refresh
            // tokens.
            if (out.results[0].empty()) {
                // A rotated token used again later means it leaked: end the whole family.
                out = db_->run(kServiceRole,
                    { { R"(WITH hit AS (SELECT session_id FROM auth.refresh_tokens WHERE token_hash = $1 AND revoked),
                              s AS (UPDATE auth.sessions SET revoked_at = coalesce(revoked_at, now())
                                    WHERE id IN (SELECT session_id FROM hit) RETURNING id),
                              t AS (UPDATE auth.refresh_tokens SET revoked = true
                                    WHERE session_id IN (SELECT session_id FROM hit) RETURNING 1)
                         SELECT count(*) FROM hit)",
                        { hash } } });
                // A nonzero count means the hash was a revoked token, answered as already used; an
                // unknown hash, a token whose session alone was revoked, or a failed query all end
                // as not found.
                if (out.ok() && out.results[0].text() != "0")
                    throw AuthFailure { 400, "refresh_token_already_used", "Invalid Refresh Token: Already Used" };
                throw AuthFailure { 400, "refresh_token_not_found", "Invalid Refresh Token: Refresh Token Not Found" };
            }
            // Both queries return session_id then user_id, so the first row serves either path;
            // the reply carries the derived token, not a new random one.
            const QJsonObject session = sessionJson(userJson(out.results[0].text(0, 1)), out.results[0].text(0, 0),
                fresh, secret_, jwtExpiry_, "http://127.0.0.1:" + std::to_string(port_) + "/auth/v1");
            sendJson(res, 200, session);
            return;
        }
        if (grant == "pkce") {
            const std::string code = body.value("auth_code").toString().toStdString();
            const std::string verifier = body.value("code_verifier").toString().toStdString();
            if (code.empty() || verifier.empty())
                throw AuthFailure { 400, "validation_failed",
                    "invalid request: both auth code and code verifier should be non-empty", "invalid_request" };
            // The code is marked used by the same UPDATE that reads it, so it works once and only
            // within 5 minutes of creation; a second exchange finds no row and gets 404.
            const Outcome out = db_->run(kServiceRole,
                { { R"(UPDATE auth.flow_state SET used_at = now()
                     WHERE code_hash = $1 AND used_at IS NULL AND created_at > now() - interval '5 minutes'
                     RETURNING user_id, code_challenge, code_challenge_method)",
                    { crypto::sha256Hex(code) } } });
            if (!out.ok())
                raise(*out.error, Caller {});
            if (out.results[0].empty())
                throw AuthFailure { 404, "flow_state_not_found", "invalid flow state, no valid flow state found" };
            const std::string challenge = out.results[0].text(0, 1);
            const std::string method = out.results[0].text(0, 2);
            // Any stored method other than plain is treated as S256: the base64url of the
            // verifier's SHA-256 must equal the challenge.
            const std::string computed = method == "plain" ? verifier : crypto::sha256Base64Url(verifier);
            // constantTimeEqual does not reveal how many leading characters match; the code is
            // already marked used, so a wrong verifier uses it up.
            if (!crypto::constantTimeEqual(computed, challenge))
                throw AuthFailure { 403, "bad_code_verifier",
                    "code challenge does not match previously saved code verifier" };
            sendJson(res, 200, issueSession(out.results[0].text(0, 0)));
            return;
        }
        // Any other grant type, including a missing one, ends here.
        throw AuthFailure { 400, "unsupported_grant_type", "unsupported_grant_type", "unsupported_grant_type" };
    } catch (const AuthFailure &f) {
        // Only AuthFailure is caught; errors from raise and other exceptions leave this function
        // for the caller.
        sendAuthFailure(res, f);
    }
}

void Gateway::authUser(const http::Request &req, http::Response &res)
{
    // Unlike the token grants, this endpoint needs a signed-in caller.
    const Caller caller = authenticate(req);
    if (!caller.authenticated()) {
        sendAuthFailure(
            res, { 401, "no_authorization", "This endpoint requires a valid Bearer token", "unauthorized" });
        return;
    }
    // Tokens without a session_id claim skip the live-session check; with one, id::text comparison
    // lets a malformed session id simply miss instead of failing a uuid cast.
    if (!caller.sessionId.empty()) {
        // A token outlives its session (sign-out everywhere): the auth face answers for the session.
        const Outcome live = db_->run(kServiceRole,
            { { "SELECT 1 FROM auth.sessions WHERE id::text = $1 AND user_id = $2::uuid AND revoked_at IS NULL",
                { caller.sessionId, caller.userId } } });
        if (!live.ok())
            raise(*live.error, caller);
        if (live.results[0].empty()) {
            sendAuthFailure(
                res, { 403, "session_not_found", "Session from session_id claim in JWT does not exist", "forbidden" });
            return;
        }
    }
    // The user's existence is checked last, so a revoked session answers session_not_found even
    // for a user that still exists.
    const QJsonObject user = userJson(caller.userId);
    if (user.isEmpty()) {
        sendAuthFailure(res, { 403, "user_not_found", "User from sub claim in JWT does not exist", "forbidden" });
        return;
    }
    sendJson(res, 200, user);
}

void Gateway::authLogout(const http::Request &req, http::Response &res)
{
    const Caller caller = authenticate(req);
    if (!caller.authenticated()) {
        sendAuthFailure(
            res, { 401, "no_authorization", "This endpoint requires a valid Bearer token", "unauthorized" });
        return;
    }
    // Scope defaults to global, and any value other than local or others is also handled as
    // global.
    const std::string scope = req.hasParam("scope") ? req.param("scope") : "global";
    std::string where;
    std::vector<std::optional<std::string>> params;
    if (scope == "local") {
        where = "id = $1::uuid";
        params = { caller.sessionId };
    } else if (scope == "others") {
        where = "user_id = $1::uuid AND id <> $2::uuid";
        params = { caller.userId, caller.sessionId };
    } else {
        where = "user_id = $1::uuid";
        params = { caller.userId };
    }
    // local and others need the token's session id; without one nothing is revoked and 204 is
    // returned.
    if (scope != "global" && caller.sessionId.empty()) {
        res.status = 204;
        return;
    }
    // Revokes the matching live sessions and then every refresh token of exactly those sessions;
    // where is picked from fixed strings, and caller values travel only in params.
    const Outcome out = db_->run(kServiceRole,
        { { "WITH s AS (UPDATE auth.sessions SET revoked_at = now() WHERE revoked_at IS NULL AND " + where
                + " RETURNING id) UPDATE auth.refresh_tokens SET revoked = true WHERE session_id IN (SELECT id FROM s)",
            params } });
    if (!out.ok())
        raise(*out.error, caller);
    // 204 even when nothing matched, so signing out twice gives the same answer.
    res.status = 204;
}

void Gateway::authSettings(const http::Request &req, http::Response &res)
{
    authenticate(req);
    // A fixed reply that reads nothing from settings: sign-up disabled, e-mail and Google on,
    // auto-confirm on.
    sendJson(res, 200, R"({"external":{"email":true,"google":true},"disable_signup":true,"mailer_autoconfirm":true})");
}

void Gateway::authAuthorize(const http::Request &req, http::Response &res)
{
    // Reached by navigating a window, so no apikey header: the stand-in identity provider's page.
    const std::string provider = req.param("provider");
    const std::string redirect = req.param("redirect_to");
    const std::string challenge = req.param("code_challenge");
    // Lower-cased so S256 and s256 pass the same checks and reach the hidden field in one form.
    std::string method = req.param("code_challenge_method");
    for (auto &c : method)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The chooser's forms end in a redirect to the return address, which form-action must allow.
    std::string formTargets = "'self' http://127.0.0.1:*";
    const std::string origins = settings_.get("auth.redirect_origins");
    size_t start = 0;
    while (start < origins.size()) {
        const size_t comma = origins.find(',', start);
        std::string o = origins.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // An entry of only spaces becomes empty here, because find_first_not_of gives npos and the
        // whole string is erased, and is then skipped.
        o.erase(0, o.find_first_not_of(' '));
        o.erase(o.find_last_not_of(' ') + 1);
        if (!o.empty() && o.find_first_of(" ;'\"") == std::string::npos)
            formTargets += " " + o;
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    // Every page, error pages included, gets the same CSP, frame denial and styles; only the title
    // is escaped here, so callers pass a body they have already escaped.
    auto page = [&res, &formTargets](int status, const std::string &title, const std::string &body) {
        res.status = status;
        res.setHeader(
            "Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'; form-action " + formTargets);
        res.setHeader("X-Frame-Options", "DENY");
        res.setContent("<!doctype html><html><head><meta charset=\"utf-8\"><title>" + htmlEscape(title)
                + "</title><style>body{font-family:sans-serif;max-width:28rem;margin:3rem auto;color:#202124}"
                  "button{display:block;width:100%;text-align:left;padding:.8rem 1rem;margin:.4rem 0;"
                  "border:1px solid #dadce0;border-radius:8px;background:#fff;font-size:1rem;cursor:pointer}"
                  "button:hover{background:#f1f3f4}small{color:#5f6368}</style></head><body>"
                + body + "</body></html>",
            "text/html; charset=utf-8");
    };
    if (provider != "google") {
        page(400, "Sign-in failed", "<h1>Sign-in failed</h1><p>Unsupported provider.</p>");
        return;
    }
    // Checked before any database work; the forms carry the rebuilt URL, not the raw parameter.
    const std::optional<std::string> target = allowedRedirect(redirect);
    if (!target) {
        page(400, "Sign-in failed", "<h1>Sign-in failed</h1><p>The return address is not allowed.</p>");
        return;
    }
    // An empty challenge means the implicit flow and skips this check; a challenge with a missing
    // or unknown method is refused.
    if (!challenge.empty() && method != "s256" && method != "plain") {
        page(400, "Sign-in failed", "<h1>Sign-in failed</h1><p>Unsupported code challenge method.</p>");
        return;
    }
    // Lists every Google-provider account ordered by e-mail, showing full_name or, when it is
    // absent, the e-mail.
    const Outcome out = db_->run(kServiceRole,
        { { R"(SELECT id::text, email, coalesce(raw_user_meta_data ->> 'full_name', email)
             FROM auth.users WHERE provider = 'google' ORDER BY email)",
            {} } });
    if (!out.ok())
        raise(*out.error, Caller {});
    // The same hidden fields go into every form, so authChoose receives the redirect, challenge
    // and method whichever button is pressed.
    const std::string hidden = "<input type=\"hidden\" name=\"redirect_to\" value=\"" + htmlEscape(*target)
        + "\"><input type=\"hidden\" name=\"code_challenge\" value=\"" + htmlEscape(challenge)
        + "\"><input type=\"hidden\" name=\"code_challenge_method\" value=\"" + htmlEscape(method) + "\">";
    std::string body = "<h1>Choose an account</h1><p><small>to continue to Korvana</small></p>";
    // One form per account; every value is escaped because names and e-mails come from the
    // database.
    for (const auto &row : out.results[0].values) {
        body += "<form method=\"post\" action=\"/auth/v1/authorize/choose\">" + hidden
            + "<input type=\"hidden\" name=\"account\" value=\"" + htmlEscape(*row[0])
            + "\"><button type=\"submit\" data-email=\"" + htmlEscape(*row[1]) + "\"><strong>" + htmlEscape(*row[2])
            + "</strong><br><small>" + htmlEscape(*row[1]) + "</small></button></form>";
    }
    // The cancel form sends cancel=1 and no account, which authChoose turns into an access_denied
    // redirect.
    body += "<form method=\"post\" action=\"/auth/v1/authorize/choose\">" + hidden
        + "<input type=\"hidden\" name=\"cancel\" value=\"1\"><button type=\"submit\" "
          "id=\"cancel\">Cancel</button></form>";
    page(200, "Choose an account", body);
}

void Gateway::authChoose(const http::Request &req, http::Response &res)
{
    const std::string challenge = req.param("code_challenge");
    const std::string method = req.param("code_challenge_method");
    const std::string account = req.param("account");
    // Validated again because this POST can be sent without ever loading the chooser page.
    const std::optional<std::string> allowed = allowedRedirect(req.param("redirect_to"));
    if (!allowed) {
        sendAuthFailure(res, { 400, "validation_failed", "The return address is not allowed.", "invalid_request" });
        return;
    }
    const std::string &redirect = *allowed;
    if (req.hasParam("cancel") || account.empty()) {
        res.setRedirect(withQuery(redirect,
                            "error=access_denied&error_code=provider_cancelled&error_description="
                                + urlEncode("The user cancelled the sign-in.")),
            303);
        return;
    }
    // The account must be an existing Google-provider user; comparing id::text lets a malformed id
    // simply miss.
    const Outcome user = db_->run(kServiceRole,
        { { "SELECT id::text FROM auth.users WHERE id::text = $1 AND provider = 'google'", { account } } });
    if (!user.ok())
        raise(*user.error, Caller {});
    if (user.results[0].empty()) {
        sendAuthFailure(res, { 400, "user_not_found", "Unknown account", "invalid_request" });
        return;
    }
    if (challenge.empty()) {
        // Implicit flow: the session travels in the fragment.
        const QJsonObject s = issueSession(account);
        // Tokens are percent-encoded into a form-style fragment; expires_in is the configured
        // expiry and expires_at comes from the issued session.
        const std::string fragment = "access_token=" + urlEncode(s.value("access_token").toString().toStdString())
            + "&expires_in=" + std::to_string(jwtExpiry_)
            + "&expires_at=" + std::to_string(s.value("expires_at").toInteger()) + "&refresh_token="
            + urlEncode(s.value("refresh_token").toString().toStdString()) + "&token_type=bearer&type=signup";
        // Any fragment already on the return address is replaced, not merged.
        const size_t hash = redirect.find('#');
        res.setRedirect((hash == std::string::npos ? redirect : redirect.substr(0, hash)) + "#" + fragment, 303);
        return;
    }
    // The raw code goes only to the browser; the row keeps its SHA-256 hex with the challenge for
    // the later pkce grant.
    const std::string code = crypto::randomToken(24);
    // Any method other than plain is stored as s256, matching how the pkce grant checks it.
    const Outcome out = db_->run(kServiceRole,
        { { R"(INSERT INTO auth.flow_state (code_hash, user_id, code_challenge, code_challenge_method, redirect_to)
             VALUES ($1, $2::uuid, $3, $4, $5))",
            { crypto::sha256Hex(code), account, challenge, method == "plain" ? "plain" : "s256", redirect } } });
    if (!out.ok())
        raise(*out.error, Caller {});
    // 303 makes the browser follow the redirect with GET after the form POST.
    res.setRedirect(withQuery(redirect, "code=" + urlEncode(code)), 303);
}

} // namespace korvana::service
