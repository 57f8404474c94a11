import QtQuick
import QtTest
import Korvana.Practice
import Korvana.Frame

// The renderer views in a real window: renderer choice, maths drawn after the engine answers,
// display maths as blocks, wrapping rows.
Item {
    id: root

    width: 600
    height: 800

    Component {
        id: rendererComponent

        ContentRenderer {
            width: 400
        }
    }

    Component {
        id: flowComponent

        BaselineFlow {
            width: 100
            spacing: 2

            Rectangle {
                width: 60
                height: 20
                baselineOffset: 15
            }

            Rectangle {
                width: 60
                height: 40
                baselineOffset: 30
            }

            Rectangle {
                width: 30
                height: 10
                baselineOffset: 10
            }
        }
    }

    TestCase {
        name: "ContentRenderer"
        when: windowShown

        function findAll(item, typeName, out) {
            for (let i = 0; i < item.children.length; ++i) {
                const c = item.children[i];
                if (String(c).indexOf(typeName) === 0)
                    out.push(c);
                findAll(c, typeName, out);
            }
            return out;
        }

        function test_choice_data() {
            return [{
                    "tag": "markdown flag",
                    "content": "**b** $x$",
                    "hasMath": true,
                    "hasMarkdown": true,
                    "kind": "markdown"
                }, {
                    "tag": "maths flag",
                    "content": "plain",
                    "hasMath": true,
                    "hasMarkdown": false,
                    "kind": "math"
                }, {
                    "tag": "dollar sign",
                    "content": "costs $5",
                    "hasMath": false,
                    "hasMarkdown": false,
                    "kind": "math"
                }, {
                    "tag": "plain",
                    "content": "just words",
                    "hasMath": false,
                    "hasMarkdown": false,
                    "kind": "plain"
                }, {
                    "tag": "bilingual",
                    "content": {
                        "en": "English",
                        "np": ""
                    },
                    "hasMath": false,
                    "hasMarkdown": false,
                    "kind": "plain"
                }];
        }

        function test_choice(data) {
            const r = createTemporaryObject(rendererComponent, root, {
                    "content": data.content,
                    "hasMath": data.hasMath,
                    "hasMarkdown": data.hasMarkdown,
                    "language": "np"
                });
            compare(r.kind, data.kind);
            tryVerify(() => r.implicitHeight > 0, 5000);
        }

        function test_bilingualFallsBackToEnglish() {
            const r = createTemporaryObject(rendererComponent, root, {
                    "content": {
                        "en": "English",
                        "np": ""
                    },
                    "language": "np"
                });
            compare(r.text, "English");
        }

        // With no language of its own the renderer follows the language store, and a switch there
        // redraws the question at once.
        function test_followsTheLanguageStore() {
            verify(LanguageStore.setLanguageOnClient("en"));
            const r = createTemporaryObject(rendererComponent, root, {
                    "content": {
                        "en": "Which planet is largest?",
                        "np": "सबैभन्दा ठूलो ग्रह कुन हो?"
                    }
                });
            const drawn = () => findAll(r, "QQuickText", []).map(t => t.text).join("|");
            compare(r.text, "Which planet is largest?");
            compare(drawn(), "Which planet is largest?");
            verify(LanguageStore.setLanguageOnClient("np"));
            compare(r.text, "सबैभन्दा ठूलो ग्रह कुन हो?");
            compare(drawn(), "सबैभन्दा ठूलो ग्रह कुन हो?");
            // A renderer given a language keeps it whatever the store says.
            const fixed = createTemporaryObject(rendererComponent, root, {
                    "content": {
                        "en": "English",
                        "np": "नेपाली"
                    },
                    "language": "en"
                });
            compare(fixed.text, "English");
            verify(LanguageStore.setLanguageOnClient("en"));
            compare(r.text, "Which planet is largest?");
            compare(fixed.text, "English");
        }

        function test_loneDollarIsText() {
            const r = createTemporaryObject(rendererComponent, root, {
                    "content": "A ticket costs $5 today"
                });
            waitForRendering(r);
            compare(findAll(r, "MathView", []).length, 0);
        }

        function test_mathsIsDrawn() {
            const r = createTemporaryObject(rendererComponent, root, {
                    "content": "Solve $$x^2 = 4$$ then $y + 1$ and $a$ $b$",
                    "hasMath": true
                });
            const views = findAll(r, "MathView", []);
            compare(views.length, 3);
            compare(views[0].display, true);
            verify(views[0].block);
            compare(views[2].tex, "a b");
            tryVerify(() => views.every(v => v.ready), 20000);
            const svgs = findAll(r, "MathSvgImage", []);
            verify(svgs.length >= 3);
            verify(svgs.every(s => !s.visible || s.width > 0));
            // Inline maths sits on the text baseline, inside the row.
            verify(!views[1].block);
            verify(views[1].height < 40);
        }

        function test_malformedNeverFails() {
            const r = createTemporaryObject(rendererComponent, root, {
                    "content": "Broken $\\frac{a}{$ here",
                    "hasMath": true
                });
            const views = findAll(r, "MathView", []);
            compare(views.length, 1);
            tryVerify(() => views[0].ready, 20000);
            verify(views[0].width > 0);
        }

        // A mixed stem reads as typeset text: word gaps are the font's space, a full stop follows the
        // formula before it with no gap, in English and in Nepali.
        function test_mixedStemSpacing_data() {
            return [{
                    "tag": "english",
                    "content": "Half of $240$ is $120$, so the price is $x$. Then stop",
                    "words": ["Half", "of"]
                }, {
                    "tag": "nepali",
                    "content": "लागत $240$ को आधा $120$ हो, मूल्य $x$. अब नेपाल",
                    "words": ["लागत"]
                }];
        }
        function test_mixedStemSpacing(data) {
            const r = createTemporaryObject(rendererComponent, root, {
                    "content": data.content,
                    "hasMath": true,
                    "fontSize": 17
                });
            const views = findAll(r, "MathView", []);
            tryVerify(() => views.length === 3 && views.every(v => v.ready), 20000);
            waitForRendering(r);
            const texts = findAll(r, "QQuickText", []).filter(t => t.visible && t.text.length > 0);
            const metrics = Qt.createQmlObject("import QtQuick; FontMetrics { font.pixelSize: 17 }", r);
            const space = metrics.advanceWidth(" ");
            // Two words in a row are one space apart.
            if (data.words.length === 2) {
                const a = texts.find(t => t.text === data.words[0]);
                const b = texts.find(t => t.text === data.words[1]);
                verify(a && b);
                const gap = b.parent.x - (a.parent.x + a.parent.width);
                verify(Math.abs(gap - space) <= 1, "word gap " + gap + " vs space " + space);
            }
            // The full stop hugs the formula before it.
            const stop = texts.find(t => t.text.indexOf(".") === 0);
            verify(stop, "a text starting with the full stop");
            const x = views[2];
            const flowX = x.parent.x + x.parent.width;
            verify(Math.abs(stop.parent.x - flowX) <= 0.5, "gap before the full stop: " + (stop.parent.x - flowX));
            // The word after a formula is one space from it.
            const kids = views[0].parent.parent.children;
            const at = Array.prototype.indexOf.call(kids, views[0].parent);
            const word = kids[at + 2];
            verify(word && word.x > views[0].parent.x, "the word after the first formula is on its line");
            const gapAfter = word.x - (views[0].parent.x + views[0].parent.width);
            verify(Math.abs(gapAfter - space) <= 1, "gap after the formula " + gapAfter + " vs space " + space);
            // Kept beside the test's output to be looked at.
            let saved = false;
            r.grabToImage(result => saved = result.saveToFile("mixed-stem-" + data.tag + ".png"));
            tryVerify(() => saved, 5000);
        }

        function test_flowWrapsOnBaselines() {
            const f = createTemporaryObject(flowComponent, root);
            waitForRendering(f);
            const a = f.children[0], b = f.children[1], c = f.children[2];
            // 60 + 2 + 60 > 100: the second item starts a new line, the third joins it.
            compare(a.x, 0);
            compare(b.x, 0);
            verify(b.y >= a.height);
            compare(c.x, 62);
            compare(c.y + c.baselineOffset, b.y + b.baselineOffset);
            compare(f.implicitHeight, b.y + b.height);
        }
    }
}
