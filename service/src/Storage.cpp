/*
 * Serves file storage for two fixed buckets, kept as files under dataDir/storage/<bucket>, with a
 * storage.objects row per file holding its owner and type. Every path goes through confined, which
 * rejects unknown buckets and keys that leave the bucket directory. An upload checks who may
 * write, settles on one allowed content type, applies the bucket's size and type limits, writes a
 * temporary file and moves it into place from inside the database call that records the row. A
 * read checks public, owner or admin access, and deleting an account removes the rows before the
 * files.
 */
#include "Crypto.h"
#include "Gateway.h"

#include <QJsonDocument>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace korvana::service {

namespace {

// Thrown by the helpers and handlers below and caught at the end of each handler, which turns it
// into a JSON error body.
struct StorageFailure {
    int status;
    std::string error;
    std::string message;
};

void sendStorageFailure(http::Response &res, const StorageFailure &f)
{
    QJsonObject o;
    // statusCode goes out as a string such as "404", while the response status itself is the
    // number.
    o["statusCode"] = QString::number(f.status);
    o["error"] = QString::fromStdString(f.error);
    o["message"] = QString::fromStdString(f.message);
    sendJson(res, f.status, o);
}

bool knownBucket(const std::string &bucket)
{
    // Any other bucket name fails in confined with 404 before the disk or database is touched.
    return bucket == "kor-vana" || bucket == "payment";
}

// Checks an object key segment by segment: no absolute paths, no "." or "..", no control characters.
void checkKey(const std::string &key)
{
    // An empty key, one over 1024 bytes, or one with a leading '/' is refused before the segments
    // are walked.
    if (key.empty() || key.size() > 1024 || key.front() == '/')
        throw StorageFailure { 400, "InvalidKey", "Invalid key: " + key };
    size_t start = 0;
    // Because the loop runs while start equals the size, a trailing slash yields a final empty
    // segment. For "a/", the segments are "a" and then "", which gives 400; "a//b" fails the same
    // way.
    while (start <= key.size()) {
        const size_t slash = key.find('/', start);
        const std::string seg = key.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (seg.empty() || seg == "." || seg == "..")
            throw StorageFailure { 400, "InvalidKey", "Invalid key: " + key };
        // c is unsigned, so UTF-8 bytes of 0x80 and above pass, while bytes below 0x20, DEL and
        // backslash do not.
        for (unsigned char c : seg)
            if (c < 0x20 || c == 0x7f || c == '\\')
                throw StorageFailure { 400, "InvalidKey", "Invalid key: " + key };
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
}

std::string contentTypeFor(const std::string &key)
{
    // The last extension is lowercased, so "Photo.JPG" gives image/jpeg. A key with no extension
    // or an unknown one gets application/octet-stream, which allowedContentType refuses.
    std::string ext = fs::path(key).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == ".jpg" || ext == ".jpeg")
        return "image/jpeg";
    if (ext == ".png")
        return "image/png";
    if (ext == ".webp")
        return "image/webp";
    if (ext == ".gif")
        return "image/gif";
    if (ext == ".pdf")
        return "application/pdf";
    if (ext == ".txt")
        return "text/plain";
    return "application/octet-stream";
}

// What the buckets hold: pictures (category images, payment screenshots) and documents. A stored
// type is one of these, so a read never hands a browser something it would run.
bool allowedContentType(const std::string &type)
{
    static const char *const kAllowed[]
        = { "image/jpeg", "image/png", "image/webp", "image/gif", "application/pdf", "text/plain" };
    // The comparison is exact, so the input must already be lowercase with no parameters, as
    // essence returns it.
    return std::any_of(std::begin(kAllowed), std::end(kAllowed), [&](const char *t) { return type == t; });
}

// "Image/PNG; charset=x" -> "image/png"; "" for anything that is not a plain type/subtype.
std::string essence(const std::string &type)
{
    // Trace: " Image/PNG ; x" is cut at ';', trimmed and lowercased to "image/png". "a/b/c" has
    // two slashes and "image png" has a space, so both give "".
    std::string out = type.substr(0, type.find(';'));
    while (!out.empty() && (out.back() == ' ' || out.back() == '\t'))
        out.pop_back();
    out.erase(0, out.find_first_not_of(" \t"));
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    const bool plain = !out.empty() && std::all_of(out.begin(), out.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '/' || c == '.' || c == '+' || c == '-';
    });
    return plain && std::count(out.begin(), out.end(), '/') == 1 ? out : std::string();
}

// Whether the bytes begin as a file of that type does (for the types a bucket may insist on).
bool contentMatches(const std::string &type, const std::string &content)
{
    // Only JPEG and PNG are checked against their file signatures; every other type passes.
    if (type == "image/jpeg")
        return content.rfind("\xFF\xD8\xFF", 0) == 0;
    if (type == "image/png")
        return content.rfind("\x89PNG\r\n\x1A\n", 0) == 0;
    return true;
}

} // namespace

static fs::path confined(const std::string &dataDir, const std::string &bucket, const std::string &key)
{
    if (!knownBucket(bucket))
        throw StorageFailure { 404, "Bucket not found", "Bucket not found" };
    checkKey(key);
    std::error_code ec;
    // Both paths are resolved through the parts that exist, so a symlink inside the bucket is
    // followed. The target must resolve strictly below root: an empty relative path or one
    // starting with ".." gives 400.
    const fs::path root = fs::weakly_canonical(fs::path(dataDir) / "storage" / bucket, ec);
    const fs::path target = fs::weakly_canonical(root / key, ec);
    const auto rel = target.lexically_relative(root);
    if (ec || rel.empty() || rel.native().rfind("..", 0) == 0 || rel.is_absolute())
        throw StorageFailure { 400, "InvalidKey", "Invalid key: " + key };
    return target;
}

void Gateway::storageUpload(const http::Request &req, http::Response &res)
{
    const Caller caller = authenticate(req);
    const std::string bucket = req.matches[1];
    const std::string key = req.matches[2];
    try {
        // Confinement runs before authorization, so an anonymous caller still gets 404 for an
        // unknown bucket and 400 for a bad key.
        const fs::path target = confined(dataDir_, bucket, key);
        if (!caller.authenticated())
            throw StorageFailure { 403, "Unauthorized", "new row violates row-level security policy" };
        const Outcome roleOut
            = db_->run(kServiceRole, { { "SELECT role FROM public.\"user\" WHERE id = $1::uuid", { caller.userId } } });
        // A failed lookup or a missing user row counts as not admin.
        const bool admin = roleOut.ok() && !roleOut.results[0].empty() && roleOut.results[0].text() == "admin";
        // Public images are the operator's; payment proofs go under screenshots/<own user id>_…
        if (!admin && (bucket != "payment" || key.rfind("screenshots/" + caller.userId + "_", 0) != 0))
            throw StorageFailure { 403, "Unauthorized", "new row violates row-level security policy" };

        std::string content = req.body;
        std::string type = req.header("Content-Type");
        if (req.isMultipart()) {
            // The file is the part with a file name (form clients also send fields such as cacheControl).
            std::vector<http::FormPart> parts;
            if (!req.formParts(&parts))
                throw StorageFailure { 400, "InvalidRequest", "The multipart body does not parse" };
            // The first part with a file name wins; failing that, an unnamed part is used. Named
            // plain fields are never taken as the file.
            auto file = std::find_if(parts.begin(), parts.end(), [](const auto &p) { return p.hasFilename; });
            if (file == parts.end())
                file = std::find_if(parts.begin(), parts.end(), [](const auto &p) { return p.name.empty(); });
            if (file == parts.end())
                throw StorageFailure { 400, "InvalidRequest", "No file in the form" };
            content = std::move(file->content);
            type = file->contentType;
        }
        // An empty type, application/octet-stream or a multipart type falls back to the key's
        // extension. So "proof.png" sent as octet-stream is stored as image/png.
        type = essence(type);
        if (type.empty() || type == "application/octet-stream" || type.rfind("multipart/", 0) == 0)
            type = contentTypeFor(key);
        if (!allowedContentType(type))
            throw StorageFailure { 415, "invalid_mime_type", "mime type " + type + " is not supported" };
        // A bucket's own limits (the payment bucket takes JPEG proofs of bounded size, checked by content).
        const Outcome limits = db_->run(kServiceRole,
            { { "SELECT coalesce(file_size_limit, -1)::text, coalesce(array_to_string(allowed_mime_types, ','), '')"
                " FROM storage.buckets WHERE id = $1",
                { bucket } } });
        if (!limits.ok())
            raise(*limits.error, caller);
        // With no bucket row, no extra limits apply.
        if (!limits.results[0].empty()) {
            // coalesce turns a missing limit into -1, which means no size cap.
            const long long cap = std::stoll(limits.results[0].text(0, 0));
            if (cap >= 0 && content.size() > static_cast<unsigned long long>(cap))
                throw StorageFailure { 413, "Payload too large", "The object exceeded the maximum allowed size" };
            // Wrapping the list in commas makes the search match whole entries:
            // ",image/jpeg,image/png," is searched for ",image/png,". An empty list becomes ",,",
            // which skips both the list check and the signature check.
            const std::string allowed = "," + limits.results[0].text(0, 1) + ",";
            if (allowed != ",,"
                && (allowed.find("," + type + ",") == std::string::npos || !contentMatches(type, content)))
                throw StorageFailure { 415, "invalid_mime_type", "mime type " + type + " is not supported" };
        }
        // Either a PUT or an "x-upsert: true" header lets an existing row be replaced.
        const bool upsert = req.header("x-upsert") == "true" || req.method == "PUT";

        // The bytes go to a temporary file first; the row and the file's final name then change together
        // inside one transaction, so a failure leaves neither a row without a file nor a file without a row.
        std::error_code ec;
        const fs::path incoming = fs::path(dataDir_) / "storage" / ".incoming";
        fs::create_directories(incoming, ec);
        // The temporary file sits beside the bucket directories under a fresh name from
        // crypto::randomToken, so concurrent uploads do not share one.
        const fs::path temp = incoming / (crypto::randomToken(12) + ".part");
        {
            std::ofstream f(temp, std::ios::binary | std::ios::trunc);
            f.write(content.data(), static_cast<std::streamsize>(content.size()));
            f.close();
            // Testing the stream after close catches both write and flush failures; the partial
            // file is removed before failing.
            if (!f) {
                fs::remove(temp, ec);
                throw StorageFailure { 500, "InternalError", "Could not store the object" };
            }
        }
        // Both flags are set inside the callback and read after runChecked returns.
        bool recorded = false;
        std::error_code placed;
        // The conflict update applies only when $6 (upsert) holds and the caller owns the row or
        // is admin ($7). Otherwise RETURNING yields no row, and recorded stays false.
        const Outcome out = db_->runChecked(kServiceRole,
            { { R"(INSERT INTO storage.objects AS o (bucket_id, name, owner, content_type, size)
                 VALUES ($1, $2, $3::uuid, $4, $5::bigint)
                 ON CONFLICT (bucket_id, name) DO UPDATE
                     SET content_type = EXCLUDED.content_type, size = EXCLUDED.size, updated_at = now()
                     WHERE $6 AND (o.owner = EXCLUDED.owner OR $7)
                 RETURNING 1)",
                { bucket, key, caller.userId, type, std::to_string(content.size()), upsert ? "true" : "false",
                    admin ? "true" : "false" } } },
            [&](const Outcome &o) {
                // Without a returned row the callback leaves the disk alone and returns false.
                recorded = !o.results[0].empty();
                if (!recorded)
                    return false;
                // placed holds the first filesystem error. On upsert, rename replaces the existing
                // file at the target.
                fs::create_directories(target.parent_path(), placed);
                if (!placed)
                    fs::rename(temp, target, placed);
                return !placed;
            });
        if (!out.ok() && recorded && !placed)
            fs::remove(target, ec); // the row did not commit: the file it named goes too
        // After a successful rename the temporary file no longer exists, so this removal does
        // nothing.
        fs::remove(temp, ec);
        if (!out.ok())
            raise(*out.error, caller);
        // For example, if "a" is already a file, the key "a/b" fails with not_a_directory and gets
        // 409. If "a/" holds other objects, the key "a" fails as a directory and also gets 409.
        if (placed) {
            // A key that needs an existing object as its folder, or names a folder of others.
            if (placed == std::errc::not_a_directory || placed == std::errc::is_a_directory
                || placed == std::errc::file_exists || placed == std::errc::directory_not_empty)
                throw StorageFailure { 409, "Duplicate", "The name clashes with an existing object's path" };
            throw StorageFailure { 500, "InternalError", "Could not store the object" };
        }
        // A non-admin upsert that hit someone else's row gets 403; a plain insert hitting an
        // existing key gets 409.
        if (!recorded) {
            if (upsert)
                throw StorageFailure { 403, "Unauthorized", "new row violates row-level security policy" };
            throw StorageFailure { 409, "Duplicate", "The resource already exists" };
        }
        QJsonObject o;
        o["Key"] = QString::fromStdString(bucket + "/" + key);
        // Id is the first 32 hex digits of the SHA-256 of "bucket/key", so re-uploading the same
        // key gives the same Id.
        o["Id"] = QString::fromStdString(crypto::sha256Hex(bucket + "/" + key).substr(0, 32));
        sendJson(res, 200, o);
    } catch (const StorageFailure &f) {
        sendStorageFailure(res, f);
    }
}

void Gateway::storageRead(const http::Request &req, http::Response &res, bool publicRead)
{
    const std::string bucket = req.matches[1];
    const std::string key = req.matches[2];
    try {
        // Public objects are plain image addresses, loaded without headers.
        const Caller caller = publicRead ? Caller {} : authenticate(req);
        const fs::path target = confined(dataDir_, bucket, key);
        // The LEFT JOIN keeps the bucket row when no object row exists, leaving owner and type
        // empty. An unknown bucket row gives no result row at all.
        const Outcome out = db_->run(kServiceRole,
            { { R"(SELECT b.public, o.owner::text, o.content_type,
                        EXISTS (SELECT 1 FROM public."user" u WHERE u.id = nullif($3, '')::uuid AND u.role = 'admin')
                 FROM storage.buckets b LEFT JOIN storage.objects o ON o.bucket_id = b.id AND o.name = $2
                 WHERE b.id = $1)",
                { bucket, key, caller.userId } } });
        if (!out.ok())
            raise(*out.error, caller);
        const bool isPublic = !out.results[0].empty() && out.results[0].text(0, 0) == "t";
        const bool mayRead = isPublic
            || (!publicRead && caller.authenticated()
                && (out.results[0].text(0, 1) == caller.userId || out.results[0].text(0, 3) == "t"));
        // Both a denied read and a missing file answer 404, so the two cases look the same to the
        // caller.
        if (!mayRead || !fs::is_regular_file(target))
            throw StorageFailure { 404, "not_found", "Object not found" };
        std::ifstream in(target, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        // The stored type is preferred, then the key's extension. Anything outside the allowed
        // list is served as application/octet-stream, and nosniff stops the browser from guessing
        // another type.
        std::string type = essence(out.results[0].text(0, 2));
        if (type.empty())
            type = contentTypeFor(key);
        if (!allowedContentType(type))
            type = "application/octet-stream";
        if (type == "text/plain")
            type += "; charset=utf-8";
        res.setHeader("Cache-Control", "max-age=3600");
        res.setHeader("X-Content-Type-Options", "nosniff");
        res.setContent(ss.str(), type);
    } catch (const StorageFailure &f) {
        sendStorageFailure(res, f);
    }
}

void Gateway::deleteAccount(const http::Request &req, http::Response &res)
{
    const Caller caller = authenticate(req);
    auto fail = [&res](int status, const std::string &message, const std::string &stage) {
        QJsonObject o;
        o["error"] = QString::fromStdString(message);
        o["stage"] = QString::fromStdString(stage);
        sendJson(res, status, o);
    };
    if (!caller.authenticated()) {
        fail(401, "Unauthorized", "auth");
        return;
    }
    // The file list is taken first, because deleting the rows below removes the only record of
    // which files the user owns.
    Outcome files = db_->run(
        kServiceRole, { { "SELECT bucket_id, name FROM storage.objects WHERE owner = $1::uuid", { caller.userId } } });
    if (!files.ok()) {
        fail(500, files.error->message, "list_files");
        return;
    }
    const Outcome out = db_->run(kServiceRole,
        { { "DELETE FROM storage.objects WHERE owner = $1::uuid", { caller.userId } },
            { "DELETE FROM auth.users WHERE id = $1::uuid", { caller.userId } } });
    if (!out.ok()) {
        QJsonObject o;
        o["error"] = QString::fromStdString(out.error->message);
        o["stage"] = "delete_user";
        if (!out.error->detail.empty())
            o["details"] = QString::fromStdString(out.error->detail);
        sendJson(res, 500, o);
        return;
    }
    // Files are removed only after the rows and the user are gone. A row whose path fails confined
    // is skipped, and removal errors are ignored.
    for (const auto &row : files.results[0].values) {
        std::error_code ec;
        try {
            fs::remove(confined(dataDir_, *row[0], *row[1]), ec);
        } catch (const StorageFailure &) {
        }
    }
    sendJson(res, 200, R"({"success":true})");
}

void Gateway::updateManifest(const http::Request &req, http::Response &res)
{
    // The host's updater fetches this without headers; a key, when sent, must still be right.
    authenticate(req, false);
    // The active manifest with the highest priority, then the highest id, is chosen, and its text
    // is sent as the body unchanged.
    const Outcome out = db_->run(kServiceRole,
        { { R"(SELECT config_value::text FROM public.system_settings
             WHERE config_key = 'desktop.manifest' AND is_active ORDER BY priority DESC, id DESC LIMIT 1)",
            {} } });
    if (!out.ok())
        raise(*out.error, Caller {});
    // When no active manifest is published, the answer is 404.
    if (out.results[0].empty()) {
        sendJson(res, 404, R"({"error":"No update manifest is published."})");
        return;
    }
    sendJson(res, 200, out.results[0].text());
}

} // namespace korvana::service
