import QtQuick
import QtTest
import Korvana.Style

// Devanagari at every size of the type scale keeps its marks inside the line box: nothing is drawn
// above or below the text item, so stacked lines and clipping containers never cut a matra.
Rectangle {
    id: root
    width: 900
    height: 700
    color: "white"

    Label {
        id: sample
        x: 40
        y: 200
        width: 800
        color: "black"
        // Marks above (ि ी ै ँ ॅ र्), below (ु ू ृ ्र), and deep conjuncts (क्ष ज्ञ द्ध ङ्क ठ्ठ).
        text: "कि की कै कँ र्क कु कू कृ क्र क्ष ज्ञ द्ध ङ्क्ष ठ्ठ्य हृ श्री द्ध्र्य\nरुपैयाँ शुद्धीकरण"
    }

    TestCase {
        name: "DevanagariLineHeight"
        when: windowShown

        function inkRows(image, fromY, toY) {
            let rows = 0;
            for (let y = Math.max(0, fromY); y < Math.min(image.height, toY); ++y) {
                for (let x = 0; x < image.width; x += 1) {
                    const p = image.pixel(x, y);
                    if (p.r < 0.6) {
                        ++rows;
                        break;
                    }
                }
            }
            return rows;
        }

        function test_marksStayInside_data() {
            const rows = [];
            for (const size of ["textCaption", "textLabel", "textBody", "textBodyLarge", "textTitle", "textHeadline", "textDisplay"])
                rows.push({
                        "tag": size,
                        "size": size,
                        "heading": size === "textTitle" || size === "textHeadline" || size === "textDisplay"
                    });
            return rows;
        }

        function test_marksStayInside(data) {
            Tokens.language = "np";
            sample.font.pixelSize = Tokens[data.size];
            sample.lineHeight = data.heading ? Tokens.lineHeightHeading : Tokens.lineHeightBody;
            wait(50);
            const image = grabImage(root);
            const top = Math.floor(sample.y);
            const bottom = Math.ceil(sample.y + sample.height);
            verify(inkRows(image, top, bottom) > sample.font.pixelSize, "the sample was drawn");
            compare(inkRows(image, 0, top), 0, "nothing above the text item");
            compare(inkRows(image, bottom, image.height), 0, "nothing below the text item");
            // Two lines: the second starts below every mark of the first (no overlap between lines).
            verify(sample.lineCount === 2);
            verify(sample.height >= 2 * sample.font.pixelSize * 1.3);
        }
    }
}
