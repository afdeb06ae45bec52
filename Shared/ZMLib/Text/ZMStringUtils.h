#pragma once
// Text helpers for C strings and std::strings: copies, case changes, line
// handling, replacement and splitting. C strings are changed in place unless a
// destination is named. Copies into a caller's buffer take the buffer's
// capacity in bytes, stop there and always terminate (capacity 0 writes
// nothing). A null pointer is read as an empty text and never written to.

#include <string>
#include <vector>

// Size of each static buffer of zm_toupper, zm_toupper2 and zm_tolower, and
// of changeCharToJava's destination.
constexpr unsigned long kZMTextBufferSize = 512;

// [any] True when prefix is shorter than text and text starts with it.
bool compareBegin(const char* text, const char* prefix);
// [any] True when part is shorter than text and occurs in it; an empty part
// gives true.
bool containsStr(const char* text, const char* part);

// [any] Copies at most size bytes, terminator included. True when src fitted;
// false when it was cut (the last byte is then the terminator) or when dst or
// src is null (dst becomes empty when only src is null).
bool ZMStrCpy(char* dst, const char* src, unsigned long size);
// [any] Copies src when it is shorter than n characters, else its first n - 1
// characters and a terminator.
void limitedStrCpy(char* dst, const char* src, unsigned n);

// [any] a ... z become A ... Z.
void zm_ToUpper(char* text);
// [any] An upper-case copy (the C library's case mapping).
std::string zm_ToUpper(const std::string& text);
// [main] Upper-case copies (a ... z only) of at most 511 characters, each in
// its own static buffer that the next call of the same function overwrites.
const char* zm_toupper(const char* text);
const char* zm_toupper2(const char* text);
// [main] A lower-case copy (A ... Z only) of at most 511 characters in
// zm_toupper's buffer.
const char* zm_tolower(const char* text);
// [any] Upper-cases the first character and every character after white space.
void capitalize(std::string& text);

// [any] A copy without the vowels A, E, I, O, U, a, e, i, o, u. When the text
// ends in a vowel, a zero character is taken in after the last kept character;
// the character "0" always ends the copy.
std::string removeVocals(const char* text);

// [any] True for "0" ... "9", "A" ... "Z", "a" ... "z" and every byte of 192 or
// more.
bool ZMisalnum(unsigned char c);
// [any] True for "0" ... "9".
bool alphanum_isdigit(char c);

// [any] Copies src to dst (capacity dstSize bytes) with a carriage return
// before every line feed. A replacement that does not fit whole is not begun.
// True when everything fitted.
bool insertChar13(const char* src, char* dst, unsigned long dstSize);
// [any] Copies src to dst without carriage returns. True when everything
// fitted.
bool eraseChar13(const char* src, char* dst, unsigned long dstSize);
// [any] Copies src to dst writing every line feed as backslash and "n". True
// when everything fitted.
bool changeChar10ToBreak(const char* src, char* dst, unsigned long dstSize);
// [any] Copies src to dst with a backslash before every double quote. True when
// everything fitted.
bool changeChar34Add92(const char* src, char* dst, unsigned long dstSize);
// [any] Copies at most 511 characters of src to dst (kZMTextBufferSize bytes)
// with blank, "(", ")", ",", "-" and ";" written as "_" and A ... Z
// lower-cased.
void changeCharToJava(const char* src, char* dst);

// [any] 1 + the number of line feeds and of backslash-"n" pairs.
int getnumLineBreaks(const char* text);
// [any] Copies line n (from 0) of text into line (capacity lineSize bytes).
// Lines end at a line feed or a backslash-"n" pair; the character right after a
// break always belongs to the next line, even when it is a break character.
// True when line n exists.
bool getLine(unsigned n, char* line, const char* text, unsigned long lineSize);

// [any] Cuts text at its first "[" and appends "[n]"; unchanged without "[".
// textSize is the capacity of text's buffer; the result stops there. True when
// the text was changed and "[n]" fitted whole.
bool exchangebracketcontent(char* text, int n, unsigned long textSize);

// [any] Replaces every occurrence of from by to, searching on after each
// inserted text. True when at least one was replaced; an empty from changes
// nothing and gives false.
bool stringexchange(std::string& text, const std::string& from, const std::string& to);
// [any] Replaces every occurrence of from found at or after start by to. True
// when at least one was replaced; an empty from gives false.
bool replaceAll(std::string& text, const std::string& from, const std::string& to, unsigned long start);

// [any] The pieces between separators in order, empty pieces included; an empty
// text gives one empty piece.
std::vector<std::string> ZM_split(const char* text, char separator);
