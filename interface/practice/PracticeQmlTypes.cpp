/*
 * Gives QML the program's one QuizPreferences instance as its singleton, kept owned by C++.
 */
#include "PracticeQmlTypes.h"

korvana::practice::QuizPreferences *KorvanaQuizPreferencesForeign::create(QQmlEngine *, QJSEngine *)
{
    auto *p = &korvana::practice::QuizPreferences::instance();
    QQmlEngine::setObjectOwnership(p, QQmlEngine::CppOwnership);
    return p;
}
