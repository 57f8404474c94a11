// Signs a user in by password with the client's own composition root and storage (the XDG folders of
// the environment), so that the next client started there is a returning user.
//   korvana_bench_session <e-mail> <password>
#include "AppServices.h"
#include "AuthProvider.h"
#include "LocalStore.h"
#include "SupabaseClient.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>

#include <QCoroTask>

#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: korvana_bench_session <e-mail> <password>\n");
        return 2;
    }
    korvana::app::AppServices::Options options;
    options.checkForUpdates = false;
    korvana::app::AppServices services(options);
    const auto result = QCoro::waitFor(korvana::supabase().auth().signInWithPassword(
        QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2])));
    if (result.error) {
        std::fprintf(stderr, "sign-in failed: %s\n", qPrintable(result.error->message));
        return 1;
    }
    // The profile read and the preferences follow the sign-in; let them land before leaving.
    QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()
        && (!korvana::AuthProvider::current() || korvana::AuthProvider::current()->isLoading()
            || !korvana::AuthProvider::current()->hasSession()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    korvana::storage().flush();
    return korvana::AuthProvider::current() && korvana::AuthProvider::current()->hasSession() ? 0 : 1;
}
