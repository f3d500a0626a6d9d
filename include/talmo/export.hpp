/* TALMO_API marks what libtalmo.so exports: the functions and classes of the
 * public headers. The library is built with hidden visibility, so anything
 * without the mark stays inside it. Usable from C as from C++. */
#ifndef TALMO_EXPORT_HPP
#define TALMO_EXPORT_HPP

#if defined(__GNUC__) || defined(__clang__)
#define TALMO_API __attribute__((visibility("default")))
#else
#define TALMO_API
#endif

#endif /* TALMO_EXPORT_HPP */
