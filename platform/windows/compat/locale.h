// The POSIX 2008 locale calls the name order uses. Names are UTF-8 whatever the
// system's code page, so the multibyte decoder is UTF-8's, and case and collation
// are the user's through the system's own tables.
#pragma once
#include <stddef.h>
#include <wchar.h>

#ifdef __cplusplus
extern "C" {
#endif
size_t fw_posix_mbrtowc(wchar_t* to, const char* from, size_t n, mbstate_t* state);
#ifdef __cplusplus
}
#endif
#define mbrtowc fw_posix_mbrtowc
#ifdef __cplusplus
namespace std {
using ::fw_posix_mbrtowc;
}
#endif

#include_next <locale.h>

typedef struct fw_posix_locale* locale_t;
#define LC_CTYPE_MASK 1
#define LC_COLLATE_MASK 2

#ifdef __cplusplus
extern "C" {
#endif
locale_t newlocale(int mask, const char* name, locale_t base);
locale_t uselocale(locale_t locale);
void freelocale(locale_t locale);
wint_t towlower_l(wint_t c, locale_t locale);
size_t wcsxfrm_l(wchar_t* to, const wchar_t* from, size_t n, locale_t locale);
#ifdef __cplusplus
}
#endif
