/*
 * Holds the snapshot script as a UTF-16 raw string and returns it as a QString to be run in the
 * page. Beyond the rules of the header, the script descends into a template's content and into
 * document fragments, writes CDATA sections back as they are, and reads a style attribute
 * declaration by declaration: for style="color:red;;x" the empty part is dropped, "color:red"
 * becomes "COLOR: red" and "x", having no colon, becomes "X", giving "COLOR: red; X", which then
 * needs quotes because of its space and colon. An empty value fails SIMPLE, which needs at least
 * one character.
 */
#include "recognition/rendered_html_serialiser.h"

namespace pictavo {

namespace {

// A listing page runs to megabytes: the common case (no character to escape) takes no copy.
const char16_t kScript[] = uR"JS((function () {
  var VOID = {AREA: 1, BASE: 1, BR: 1, COL: 1, EMBED: 1, HR: 1, IMG: 1, INPUT: 1, LINK: 1, META: 1,
              PARAM: 1, SOURCE: 1, TRACK: 1, WBR: 1, BASEFONT: 1, FRAME: 1, KEYGEN: 1};
  var RAW = {SCRIPT: 1, STYLE: 1, XMP: 1, IFRAME: 1, NOEMBED: 1, NOFRAMES: 1, PLAINTEXT: 1, NOSCRIPT: 1};
  var SIMPLE = /^[A-Za-z0-9_.\-]+$/;
  var TEXT_SPECIAL = /[&<>\u00a0]/;
  var VALUE_SPECIAL = /[&"\u00a0]/;
  function escapeText(s) {
    if (!TEXT_SPECIAL.test(s)) return s;
    return s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/\u00a0/g, '&nbsp;');
  }
  function escapeValue(s) {
    if (!VALUE_SPECIAL.test(s)) return s;
    return s.replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/\u00a0/g, '&nbsp;');
  }
  function styleText(s) {
    var parts = [];
    var decls = s.split(';');
    for (var i = 0; i < decls.length; i++) {
      var d = decls[i];
      var colon = d.indexOf(':');
      if (colon < 0) {
        if (d.trim() !== '') parts.push(d.trim().toUpperCase());
        continue;
      }
      var name = d.substring(0, colon).trim();
      var value = d.substring(colon + 1).trim();
      if (name === '') continue;
      parts.push(name.toUpperCase() + ': ' + value);
    }
    return parts.join('; ');
  }
  // V8 joins appended strings lazily, so one growing string is cheaper than an array of pieces.
  function walk(node, raw) {
    var out = '';
    for (var c = node.firstChild; c; c = c.nextSibling) {
      switch (c.nodeType) {
      case 1: {
        var tag = c.tagName.toUpperCase();
        out += '<' + tag;
        var attrs = c.attributes;
        for (var i = 0; i < attrs.length; i++) {
          var a = attrs[i];
          var name = a.name;
          var value = a.value;
          if (name === 'style') value = styleText(value);
          if (SIMPLE.test(value)) out += ' ' + name + '=' + value;
          else out += ' ' + name + '="' + escapeValue(value) + '"';
        }
        out += '>';
        if (VOID[tag]) break;
        out += walk(tag === 'TEMPLATE' && c.content ? c.content : c, RAW[tag] === 1);
        out += '</' + tag + '>';
        break;
      }
      case 3:
        out += raw ? c.data : escapeText(c.data);
        break;
      case 4:
        out += '<![CDATA[' + c.data + ']]>';
        break;
      case 8:
        out += '<!--' + c.data + '-->';
        break;
      case 11:
        out += walk(c, raw);
        break;
      }
    }
    return out;
  }
  var result = {hasDocument: false, hasRoot: false, inner: '', source: ''};
  if (typeof document === 'undefined' || !document) return result;
  result.hasDocument = true;
  var root = document.documentElement;
  if (!root) return result;
  result.hasRoot = true;
  result.inner = walk(root, false);
  var doctype = '';
  if (document.doctype) doctype = new XMLSerializer().serializeToString(document.doctype);
  result.source = doctype + root.outerHTML;
  // While the parser is still reading, the document holds only what has arrived; the closing
  // tags the engine adds would pretend otherwise, so they are left out, as the received text
  // would not have them yet.
  if (document.readyState === 'loading') {
    var end = result.source.lastIndexOf('</body>');
    if (end >= 0) result.source = result.source.substring(0, end);
  }
  return result;
})())JS";

} // namespace

// Each call builds a new QString from the static array; without a size, fromUtf16 reads up to the
// array's terminating zero.
QString BrowserSnapshotScript()
{
  // The whole text is one immediately called function, so running it yields the result object
  // itself.
  return QString::fromUtf16(kScript);
}

} // namespace pictavo
