import QtQuick
import QtMultimedia
import Korvana.Practice

// The two answer cues. Each play starts the cue from its beginning; nothing plays with sounds off.
Item {
    id: sounds

    function play(correct) {
        if (!QuizPreferences.soundEnabled)
            return;
        const cue = correct ? right : wrong;
        cue.stop();
        cue.play();
    }

    SoundEffect {
        id: right
        source: "qrc:/qt/qml/Korvana/Practice/sounds/rightanswer.wav"
    }
    SoundEffect {
        id: wrong
        source: "qrc:/qt/qml/Korvana/Practice/sounds/wronganswer.wav"
    }
}
