/*
 * Opens the chooser page with a GET, scans its HTML forms with regular expressions for the one
 * that matches the choice, and posts that form's hidden fields back to its action address with
 * redirects turned off so the service's Location header can be read. Every network step goes
 * through send, which writes any timeout into walk.error, and the walk returns at the first error
 * it meets. On success the walk's redirect holds that Location, resolved against the authorize
 * address.
 */
#include "ChooserWalk.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTest>
#include <QUrlQuery>

#include <memory>

namespace korvana::test {

namespace {

using Reply = std::unique_ptr<QNetworkReply>;

// A null postBody means GET, and any other value means POST. qWaitFor spins the event loop until
// the reply finishes or timeoutMs passes. On timeout the error is set but the unfinished reply is
// still returned, so callers check the error before reading it.
Reply send(QNetworkAccessManager &nam, const QNetworkRequest &request, const QByteArray &postBody, int timeoutMs,
    QString *error)
{
    Reply reply(postBody.isNull() ? nam.get(request) : nam.post(request, postBody));
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, timeoutMs))
        *error = QStringLiteral("no answer from %1").arg(request.url().toString());
    return reply;
}

int status(const Reply &reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// Returns the double-quoted value of the named attribute in one tag, or an empty string when the
// attribute is absent or unquoted.
QString attribute(const QString &tag, const QString &name)
{
    const QRegularExpression re(QStringLiteral("\\b%1=\"([^\"]*)\"").arg(QRegularExpression::escape(name)));
    return re.match(tag).captured(1);
}

QString htmlDecode(QString s)
{
    s.replace(QLatin1String("&lt;"), QLatin1String("<"));
    s.replace(QLatin1String("&gt;"), QLatin1String(">"));
    s.replace(QLatin1String("&quot;"), QLatin1String("\""));
    s.replace(QLatin1String("&#39;"), QLatin1String("'"));
    s.replace(QLatin1String("&#x27;"), QLatin1String("'"));
    s.replace(QLatin1String("&amp;"), QLatin1String("&")); // last, so "&amp;lt;" stays "&lt;"
    return s;
}

} // namespace

QString ChooserWalk::code() const
{
    // Empty when redirect has no code item, as after a cancel.
    return QUrlQuery(redirect).queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
}

ChooserWalk walkAccountChooser(const QUrl &authorize, const QString &choice, int timeoutMs)
{
    ChooserWalk walk;
    QNetworkAccessManager nam;
    const Reply page = send(nam, QNetworkRequest(authorize), {}, timeoutMs, &walk.error);
    if (!walk.ok())
        return walk;
    const QString html = QString::fromUtf8(page->readAll());
    if (status(page) != 200) {
        walk.error = QStringLiteral("chooser page failed (HTTP %1): %2").arg(status(page)).arg(html);
        return walk;
    }

    // One form per button; pick the one for the chosen account (or the cancel button).
    const QRegularExpression formRe(
        QStringLiteral("<form\\b([^>]*)>(.*?)</form>"), QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpression inputRe(QStringLiteral("<input\\b[^>]*>"));
    const bool cancel = choice == chooserCancel();
    // Forms are tried in page order, and the first wanted one is posted.
    for (auto forms = formRe.globalMatch(html); forms.hasNext();) {
        const auto form = forms.next();
        const QString inner = form.captured(2);
        QUrlQuery fields;
        QString account;
        for (auto inputs = inputRe.globalMatch(inner); inputs.hasNext();) {
            const QString input = inputs.next().captured(0);
            if (attribute(input, QStringLiteral("type")) != QLatin1String("hidden"))
                continue;
            const QString name = htmlDecode(attribute(input, QStringLiteral("name")));
            const QString value = htmlDecode(attribute(input, QStringLiteral("value")));
            if (name == QLatin1String("account"))
                account = value;
            // The value is decoded from HTML and then percent-encoded, so the form body carries it
            // as the page meant it: "a b&c" is sent as "a%20b%26c".
            fields.addQueryItem(name, QString::fromLatin1(QUrl::toPercentEncoding(value)));
        }
        // Cancel picks the form that holds id="cancel". Otherwise a form matches when its hidden
        // account field equals the choice, or when it carries data-email with the choice
        // HTML-escaped, as the page would write it.
        const bool wanted = cancel
            ? inner.contains(QLatin1String("id=\"cancel\""))
            : (account == choice || inner.contains(QStringLiteral("data-email=\"%1\"").arg(choice.toHtmlEscaped())));
        if (!wanted)
            continue;

        QNetworkRequest post(
            authorize.resolved(QUrl(htmlDecode(attribute(form.captured(1), QStringLiteral("action"))))));
        post.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        // With manual redirects the reply stops at the service's answer, so its Location header
        // can be read rather than followed.
        post.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        const Reply chosen = send(nam, post, fields.query(QUrl::FullyEncoded).toUtf8(), timeoutMs, &walk.error);
        if (!walk.ok())
            return walk;
        const QByteArray location = chosen->rawHeader("Location");
        if (location.isEmpty()) {
            walk.error = QStringLiteral("no redirect after the choice (HTTP %1): %2")
                             .arg(status(chosen))
                             .arg(QString::fromUtf8(chosen->readAll()));
            return walk;
        }
        // Location may be relative, so it is resolved against the authorize address.
        walk.redirect = authorize.resolved(QUrl::fromEncoded(location));
        return walk;
    }
    // Reached when no form matched, including a page with no forms at all.
    walk.error = QStringLiteral("no such choice on the chooser page: %1").arg(choice);
    return walk;
}

} // namespace korvana::test
