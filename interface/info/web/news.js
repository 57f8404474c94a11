// The news-shorts page named by the program in `src`; the content security policy decides which
// hosts may be framed, so anything else stays blank.
(function () {
  var src = new URLSearchParams(window.location.search).get('src') || '';
  if (/^https?:\/\//.test(src)) {
    document.getElementById('news').src = src;
    document.body.setAttribute('data-src', src);
  }
})();
