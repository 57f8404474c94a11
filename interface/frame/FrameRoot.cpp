/*
 * Builds the single FrameRoot that owns the router, the sidebar state and the pending-navigation
 * store, and records it in a file-level pointer that current() hands out. The constructor aborts
 * the process if another instance is alive, registers builtScreens() with the router, and only
 * then publishes itself. The destructor clears the pointer only when it still names this instance.
 * builtScreens maps route patterns to QML files under the Korvana module's resource path, each
 * with a stand-alone flag.
 */
#include "FrameRoot.h"

namespace korvana::frame {

namespace {
// Set only by the constructor and cleared by the destructor, so it is null before the first
// FrameRoot and after its destruction.
FrameRoot *g_current = nullptr;
}

FrameRoot::FrameRoot(KeyValueStore &store, const QString &initialUrl)
    : m_router(std::make_unique<Router>(initialUrl))
    , m_sidebar(std::make_unique<SidebarState>(store))
    , m_pending(std::make_unique<PendingNavigationStore>())
{
    // qFatal ends the process, so a second FrameRoot can never replace the first one's router.
    if (g_current)
        qFatal("FrameRoot exists already: the program has one router");
    m_router->registerScreens(builtScreens());
    // Published only after the screens are registered, so anything reaching current() gets a
    // router that already holds its routes.
    g_current = this;
}

FrameRoot::~FrameRoot()
{
    // Clears the pointer only if it still names this instance, so it never drops a pointer to
    // another FrameRoot.
    if (g_current == this)
        g_current = nullptr;
}

FrameRoot *FrameRoot::current()
{
    // Null when no FrameRoot is alive, so callers have to check the result before using it.
    return g_current;
}

QList<Router::Screen> FrameRoot::builtScreens()
{
    const auto qml = [](const char *module, const char *file) {
        // For example, ("Account", "LoginScreen") gives
        // "qrc:/qt/qml/Korvana/Account/LoginScreen.qml".
        return QStringLiteral("qrc:/qt/qml/Korvana/%1/%2.qml").arg(QLatin1String(module), QLatin1String(file));
    };
    // Sign-in, set-up, the MCQ stack, the quick screens and "about" stand alone; the rest sit in the
    // main area.
    return {
        { QStringLiteral("/login"), qml("Account", "LoginScreen"), true },
        { QStringLiteral("/login-email"), qml("Account", "LoginEmailScreen"), true },
        { QStringLiteral("/onboarding"), qml("Account", "OnboardingScreen"), true },
        { QStringLiteral("/soft-gate"), qml("Account", "SoftGateScreen"), true },
        { QStringLiteral("/mcq"), qml("Practice", "QuizSetupScreen"), true },
        { QStringLiteral("/mcq/session"), qml("Practice", "McqSessionScreen"), true },
        { QStringLiteral("/courses"), qml("Courses", "CourseCatalogueScreen"), false },
        { QStringLiteral("/courses/[id]/checkout"), qml("Courses", "CheckoutScreen"), false },
        { QStringLiteral("/courses/[id]/payment-upload"), qml("Courses", "PaymentUploadScreen"), false },
        { QStringLiteral("/payments/success"), qml("Courses", "PaymentSuccessScreen"), false },
        { QStringLiteral("/settings/payment-history"), qml("Courses", "PaymentHistoryScreen"), false },
        { QStringLiteral("/courses/[id]"), qml("Courses", "CourseScreen"), false },
        { QStringLiteral("/courses/[id]/modules/[module-id]"), qml("Courses", "CourseModuleScreen"), false },
        { QStringLiteral("/courses/[id]/modules/[module-id]/subjectives"), qml("Courses", "SubjectiveListScreen"),
            false },
        { QStringLiteral("/courses/[id]/modules/[module-id]/subjective-viewer"),
            qml("Courses", "SubjectiveViewerScreen"), false },
        { QStringLiteral("/courses/[id]/course-info"), qml("Courses", "CourseInfoScreen"), false },
        { QStringLiteral("/courses/[id]/past-questions"), qml("Courses", "PastQuestionsHubScreen"), false },
        { QStringLiteral("/courses/[id]/past-papers/[paper_code]"), qml("Courses", "PastPaperScreen"), false },
        { QStringLiteral("/courses/[id]/study-materials"), qml("Info", "StudyMaterialsScreen"), false },
        { QStringLiteral("/news"), qml("Info", "NewsScreen"), true },
        { QStringLiteral("/help-videos"), qml("Info", "HelpVideosScreen"), true },
        { QStringLiteral("/watch-video"), qml("Info", "WatchVideoScreen"), true },
        { QStringLiteral("/gorkha-pattra"), qml("Info", "GorkhaPattraScreen"), true },
        { QStringLiteral("/job-vacancy"), qml("Info", "UnderConstructionScreen"), true },
        { QStringLiteral("/tips"), qml("Info", "UnderConstructionScreen"), true },
        { QStringLiteral("/about"), qml("Info", "AboutScreen"), true },
        { QStringLiteral("/about-us"), qml("Info", "AboutUsScreen"), true },
    };
}

} // namespace korvana::frame
