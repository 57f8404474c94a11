// Typesets the note page once it has loaded; malformed TeX is left as written.
(function () {
    function typeset() {
        if (typeof renderMathInElement !== 'function') return;
        renderMathInElement(document.body, {
            delimiters: [
                { left: '$$', right: '$$', display: true },
                { left: '\\[', right: '\\]', display: true },
                { left: '$', right: '$', display: false },
                { left: '\\(', right: '\\)', display: false },
            ],
            throwOnError: false,
        });
        document.documentElement.setAttribute('data-math-ready', '1');
    }
    if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', typeset);
    else typeset();
})();
