#pragma once

// QML registrations of practice (module Korvana.Practice): the session engine, the preferences (one
// for the program), the quota presenter, the report and rating forms, the feedback control's state
// and the rating flow.

#include "FeedbackOperations.h"
#include "McqSession.h"
#include "QuizPreferences.h"
#include "QuotaDisplay.h"

#include <QJSEngine>
#include <QObject>
#include <QQmlEngine>

struct KorvanaMcqSessionForeign {
    Q_GADGET
    QML_FOREIGN(korvana::practice::McqSession)
    QML_NAMED_ELEMENT(McqSession)
    QML_UNCREATABLE("Made by McqSessionController")
};

struct KorvanaQuizPreferencesForeign {
    Q_GADGET
    QML_FOREIGN(korvana::practice::QuizPreferences)
    QML_NAMED_ELEMENT(QuizPreferences)
    QML_SINGLETON
public:
    static korvana::practice::QuizPreferences *create(QQmlEngine *, QJSEngine *);
};

struct KorvanaQuotaPresenterForeign {
    Q_GADGET
    QML_FOREIGN(korvana::practice::QuotaPresenter)
    QML_NAMED_ELEMENT(QuotaPresenter)
};

struct KorvanaReportFormForeign {
    Q_GADGET
    QML_FOREIGN(korvana::practice::ReportForm)
    QML_NAMED_ELEMENT(ReportForm)
};

struct KorvanaRateFormForeign {
    Q_GADGET
    QML_FOREIGN(korvana::practice::RateForm)
    QML_NAMED_ELEMENT(RateForm)
};

struct KorvanaContentFeedbackStateForeign {
    Q_GADGET
    QML_FOREIGN(korvana::practice::ContentFeedbackState)
    QML_NAMED_ELEMENT(ContentFeedbackState)
};

struct KorvanaRatingFlowForeign {
    Q_GADGET
    QML_FOREIGN(korvana::practice::RatingFlow)
    QML_NAMED_ELEMENT(RatingFlow)
};
