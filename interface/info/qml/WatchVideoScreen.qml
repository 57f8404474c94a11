import QtQuick
import QtQuick.Controls
import Korvana.Style
import Korvana.Components
import Korvana.Frame
import Korvana.Host
import Korvana.Info

// "/watch-video": YouTube is not embedded; the video opens in the default browser.
PageScaffold {
    id: screen

    objectName: "watchVideoScreen"
    title: I18n.t("info.title.watchVideo")
    canGoBack: true
    focus: true

    readonly property string videoId: Router.params.videoId || ""
    readonly property string returnUrl: Router.params.returnUrl || ""

    onBackRequested: Router.backOr(returnUrl !== "" ? returnUrl : "/")

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - Tokens.space8 * 2, Tokens.contentMaxWidth)
        spacing: Tokens.space4

        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: screen.videoId !== "" ? "circle-play" : "circle-alert"
            size: Tokens.iconSizeLarge
            color: screen.videoId !== "" ? Tokens.accent : Tokens.textMuted
        }

        Label {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: screen.videoId !== "" ? I18n.t("info.video.opensInBrowser") : I18n.t("info.video.unavailable")
            font.pixelSize: Tokens.textTitle
            font.weight: Tokens.weightSemiBold
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        Label {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: Tokens.textSecondary
            text: screen.videoId !== "" ? I18n.t("info.video.noPlayer") : I18n.t("info.video.noId")
        }

        ActionButton {
            objectName: "openInYouTube"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: screen.videoId !== ""
            iconName: "external-link"
            text: I18n.t("info.video.openInYoutube")
            focus: true
            Accessible.name: text
            onClicked: ExternalLinks.openExternalLink(InfoLinks.youtubeWatchUrl(screen.videoId))
        }
    }
}
