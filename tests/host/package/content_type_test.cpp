#include <gtest/gtest.h>

#include <string>

#include "yarelo/package/embedded_files.h"

namespace yarelo::package {
namespace {

struct Case {
  std::string path;
  std::string body;
  std::string type;
};

std::string type_of(const Case& c) {
  return content_type_for(c.path, std::span(reinterpret_cast<const uint8_t*>(c.body.data()), c.body.size()));
}

using namespace std::string_literals;

class ContentType : public ::testing::TestWithParam<Case> {};

TEST_P(ContentType, Matches) {
  EXPECT_EQ(type_of(GetParam()), GetParam().type) << GetParam().path;
}

INSTANTIATE_TEST_SUITE_P(
    ExtensionTable, ContentType,
    ::testing::Values(Case{"a.css", "body{}", "text/css"}, Case{"a.less", "x", "text/css"},
                      Case{"a.sass", "x", "text/css"}, Case{"a.styl", "x", "text/css"},
                      Case{"a.csv", "1,2", "text/csv"}, Case{"a.html", "plain", "text/html"},
                      Case{"a.ico", "x", "image/vnd.microsoft.icon"},
                      Case{"a.js", "let a", "text/javascript"}, Case{"a.mjs", "x", "text/javascript"},
                      Case{"a.json", "{}", "application/json"}, Case{"a.jsonld", "{}", "application/ld+json"},
                      Case{"a.mp4", "x", "video/mp4"}, Case{"a.bin", "x", "application/octet-stream"},
                      Case{"settings", "x", "application/octet-stream"},
                      Case{"a.rtf", "x", "application/rtf"}, Case{"a.txt", "x", "text/plain"},
                      Case{"a.php", "<?php", "text/html"}, Case{".htaccess", "RewriteEngine On", "text/html"},
                      Case{"a.woff3", "x", "text/html"}, Case{"assets/a.JS", "x", "text/javascript"},
                      Case{"v1.2/readme", "x", "application/octet-stream"},
                      Case{"a.", "x", "application/octet-stream"}));

INSTANTIATE_TEST_SUITE_P(SvgRule, ContentType,
                         ::testing::Values(Case{"favicon.svg", "<svg/>", "image/svg+xml"},
                                           Case{"icons.svg", "\x89PNG\r\n\x1a\n"s, "image/svg+xml"},
                                           Case{"page.svg", "<!DOCTYPE html><p>", "image/svg+xml"}));

INSTANTIATE_TEST_SUITE_P(
    Signatures, ContentType,
    ::testing::Values(
        Case{"logo.png", "\x89PNG\r\n\x1a\n\0\0"s, "image/png"},
        Case{"x.css", "\x89PNG\r\n\x1a\n"s, "image/png"}, Case{"a", "\xFF\xD8\xFF\xE0"s, "image/jpeg"},
        Case{"a", "GIF89a..", "image/gif"}, Case{"a", "RIFF\0\0\0\0WEBPVP8 "s, "image/webp"},
        Case{"a", "BM\x36\0\0\0\0\0\0\0\x36\0\0\0"s, "image/bmp"},
        Case{"a", "\0\0\1\0\1\0"s, "image/vnd.microsoft.icon"},
        Case{"a",
             "\0\0\0\x1c"
             "ftypavif"s,
             "image/avif"},
        Case{"a", "ID3\4", "audio/mpeg"}, Case{"a", "OggS\0"s, "audio/ogg"},
        Case{"a", "fLaC", "audio/x-flac"}, Case{"a", "RIFF\0\0\0\0WAVEfmt "s, "audio/x-wav"},
        Case{"a.js",
             "\0\0\0\x20"
             "ftypisom"s,
             "video/mp4"},
        Case{"a", "\x1A\x45\xDF\xA3\x9F\x42\x82\x84webm"s, "video/webm"},
        Case{"a", "RIFF\0\0\0\0AVI LIST"s, "video/x-msvideo"}, Case{"a.txt", "PK\3\4"s, "application/zip"},
        Case{"a", "\x1F\x8B\x08"s, "application/gzip"},
        Case{"a", "7z\xBC\xAF\x27\x1C"s, "application/x-7z-compressed"}, Case{"a", "wOF2", "font/woff2"},
        Case{"a", "wOFF", "font/woff"}, Case{"a", "\0\1\0\0\0"s, "font/ttf"}, Case{"a", "OTTO", "font/otf"},
        Case{"a.html", "%PDF-1.7", "application/pdf"}, Case{"a", "\0asm\1"s, "application/wasm"},
        Case{"a", std::string(257, ' ') + "ustar", "application/x-tar"}));

INSTANTIATE_TEST_SUITE_P(
    HtmlSniffing, ContentType,
    ::testing::Values(Case{"x.css", "<!doctype html><html>", "text/html"},
                      Case{"settings", "<!DOCTYPE HTML>", "text/html"},
                      Case{"a.js", " \t\r\n\f<html>", "text/html"}, Case{"a.js", "<HEAD>", "text/html"},
                      Case{"a.js", "<script src=x>", "text/html"}, Case{"a.js", "<iframe>", "text/html"},
                      Case{"a.js", "<h1>", "text/html"}, Case{"a.js", "<div class=a>", "text/html"},
                      Case{"a.js", "<font>", "text/html"}, Case{"a.js", "<table>", "text/html"},
                      Case{"a.js", "<a href=x>", "text/html"}, Case{"a.js", "<style>", "text/html"},
                      Case{"a.js", "<title>", "text/html"}, Case{"a.js", "<b>", "text/html"},
                      Case{"a.js", "<body>", "text/html"}, Case{"a.js", "<br>", "text/html"},
                      Case{"a.js", "<p>", "text/html"}, Case{"a.js", "<!-- x -->", "text/html"},
                      // not followed by a space or ">", or not a listed tag
                      Case{"a.js", "<abbr>", "text/javascript"}, Case{"a.js", "<html", "text/javascript"},
                      Case{"a.css", "<span>", "text/css"}, Case{"a.json", "x<html>", "application/json"},
                      Case{"a.txt", "<p>", "text/html"}));

}  // namespace
}  // namespace yarelo::package
