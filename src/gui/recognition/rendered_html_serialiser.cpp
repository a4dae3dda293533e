#include "recognition/rendered_html_serialiser.h"

namespace pictavo {

namespace {

// Builds the text in pieces and joins once: a listing page runs to megabytes, and repeated string
// concatenation would copy it over and over.
const char16_t kScript[] = uR"JS((function () {
  var VOID = {AREA: 1, BASE: 1, BR: 1, COL: 1, EMBED: 1, HR: 1, IMG: 1, INPUT: 1, LINK: 1, META: 1,
              PARAM: 1, SOURCE: 1, TRACK: 1, WBR: 1, BASEFONT: 1, FRAME: 1, KEYGEN: 1};
  var RAW = {SCRIPT: 1, STYLE: 1, XMP: 1, IFRAME: 1, NOEMBED: 1, NOFRAMES: 1, PLAINTEXT: 1, NOSCRIPT: 1};
  var SIMPLE = /^[A-Za-z0-9_.\-]+$/;
  function escapeText(s) {
    return s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/\u00a0/g, '&nbsp;');
  }
  function escapeValue(s) {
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
  function attribute(out, a) {
    var value = a.value;
    if (a.name.toLowerCase() === 'style') value = styleText(value);
    out.push(' ', a.name);
    if (SIMPLE.test(value)) out.push('=', value);
    else out.push('="', escapeValue(value), '"');
  }
  function children(out, node, raw) {
    for (var c = node.firstChild; c; c = c.nextSibling) walk(out, c, raw);
  }
  function walk(out, node, raw) {
    switch (node.nodeType) {
    case 1: {
      var tag = node.tagName.toUpperCase();
      out.push('<', tag);
      var attrs = node.attributes;
      for (var i = 0; i < attrs.length; i++) attribute(out, attrs[i]);
      out.push('>');
      if (VOID[tag]) return;
      var inner = node;
      if (tag === 'TEMPLATE' && node.content) inner = node.content;
      children(out, inner, !!RAW[tag]);
      out.push('</', tag, '>');
      return;
    }
    case 3:
      out.push(raw ? node.data : escapeText(node.data));
      return;
    case 4:
      out.push('<![CDATA[', node.data, ']]>');
      return;
    case 8:
      out.push('<!--', node.data, '-->');
      return;
    case 11:
      children(out, node, raw);
      return;
    default:
      return;
    }
  }
  var result = {hasDocument: false, hasRoot: false, inner: '', source: ''};
  if (typeof document === 'undefined' || !document) return result;
  result.hasDocument = true;
  var root = document.documentElement;
  if (!root) return result;
  result.hasRoot = true;
  var out = [];
  children(out, root, false);
  result.inner = out.join('');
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

QString BrowserSnapshotScript()
{
  return QString::fromUtf16(kScript);
}

} // namespace pictavo
