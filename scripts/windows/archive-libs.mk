# libarchive and the decompressors it reads issues with, cross-compiled with mingw-w64
# straight from Debian's source trees, in the manner of libs.mk: the reading side only
# (no writers, no disk reader, no outside-program filters), decompression only where a
# library splits it off, and no configure runs. zlib comes from libs.mk's prefix.
#
# make -f archive-libs.mk SRC=<extracted sources> OUT=<prefix> ZLIB=<libs.mk prefix> [OPT=-O2] [LAUNCHER=ccache]
SRC ?= $(error SRC not set)
OUT ?= $(error OUT not set)
ZLIB ?= $(error ZLIB not set)
OPT ?= -O2
LAUNCHER ?=
HOST := x86_64-w64-mingw32
CC := $(LAUNCHER) $(HOST)-gcc-posix
AR := $(HOST)-ar
OBJ := $(OUT)/obj

LA := $(SRC)/libarchive-3.6.2
BZ := $(SRC)/bzip2-1.0.8
XZ := $(SRC)/xz-utils-5.4.1
ZSTD := $(SRC)/libzstd-1.5.4+dfsg2
LZ4 := $(SRC)/lz4-1.9.4

LIBS := $(OUT)/lib/libarchive.a $(OUT)/lib/libbz2.a $(OUT)/lib/liblzma.a $(OUT)/lib/libzstd.a \
        $(OUT)/lib/liblz4.a
all: $(LIBS)

# --- bzip2; BZ_EXPORT makes bzlib.h declare functions rather than DLL pointers
BZ_SRCS := blocksort.c huffman.c crctable.c randtable.c compress.c decompress.c bzlib.c
BZ_OBJS := $(BZ_SRCS:%.c=$(OBJ)/bz2/%.o)
$(OBJ)/bz2/%.o: $(BZ)/%.c
	@mkdir -p $(@D)
	$(CC) $(OPT) -w -DBZ_EXPORT -c $< -o $@
$(OUT)/lib/libbz2.a: $(BZ_OBJS)
	@mkdir -p $(@D) $(OUT)/include
	cp $(BZ)/bzlib.h $(OUT)/include/
	rm -f $@ && $(AR) rcs $@ $^

# --- liblzma: the decoders, checks and filters xz, lzma, lzip and 7z need; no threads
XZ_SRCS := check/check.c check/crc32_fast.c check/crc32_table.c check/crc64_fast.c \
  check/crc64_table.c check/sha256.c common/alone_decoder.c common/auto_decoder.c \
  common/block_buffer_decoder.c common/block_decoder.c common/block_header_decoder.c \
  common/block_util.c common/common.c common/easy_preset.c common/filter_buffer_decoder.c \
  common/filter_common.c common/filter_decoder.c common/filter_flags_decoder.c common/index.c \
  common/index_decoder.c common/index_hash.c common/lzip_decoder.c common/stream_buffer_decoder.c \
  common/stream_decoder.c common/stream_flags_common.c common/stream_flags_decoder.c \
  common/vli_decoder.c common/vli_size.c delta/delta_common.c delta/delta_decoder.c \
  lz/lz_decoder.c lzma/lzma_decoder.c lzma/lzma2_decoder.c lzma/lzma_encoder_presets.c \
  simple/simple_coder.c simple/simple_decoder.c simple/arm.c simple/armthumb.c simple/arm64.c \
  simple/ia64.c simple/powerpc.c simple/sparc.c simple/x86.c
XZ_OBJS := $(XZ_SRCS:%.c=$(OBJ)/lzma/%.o)
XZ_DEFS := -DHAVE_STDBOOL_H -DHAVE__BOOL -DHAVE_STDINT_H -DHAVE_INTTYPES_H -DSIZEOF_SIZE_T=8 \
  -DHAVE_CHECK_CRC32 -DHAVE_CHECK_CRC64 -DHAVE_CHECK_SHA256 -DHAVE_DECODERS -DHAVE_DECODER_ARM \
  -DHAVE_DECODER_ARMTHUMB -DHAVE_DECODER_ARM64 -DHAVE_DECODER_DELTA -DHAVE_DECODER_IA64 \
  -DHAVE_DECODER_LZMA1 -DHAVE_DECODER_LZMA2 -DHAVE_DECODER_POWERPC -DHAVE_DECODER_SPARC \
  -DHAVE_DECODER_X86 -DHAVE_LZIP_DECODER -DTUKLIB_SYMBOL_PREFIX=lzma_ -DLZMA_API_STATIC \
  -DMYTHREAD_VISTA -DHAVE_VISIBILITY=0
XZ_INC := -I$(XZ)/src/common -I$(XZ)/src/liblzma/api -I$(XZ)/src/liblzma/common \
  -I$(XZ)/src/liblzma/check -I$(XZ)/src/liblzma/lz -I$(XZ)/src/liblzma/lzma \
  -I$(XZ)/src/liblzma/rangecoder -I$(XZ)/src/liblzma/delta -I$(XZ)/src/liblzma/simple
$(OBJ)/lzma/%.o: $(XZ)/src/liblzma/%.c
	@mkdir -p $(@D)
	$(CC) $(OPT) -w -std=gnu99 $(XZ_DEFS) $(XZ_INC) -c $< -o $@
$(OUT)/lib/liblzma.a: $(XZ_OBJS)
	@mkdir -p $(@D) $(OUT)/include
	cp -r $(XZ)/src/liblzma/api/lzma.h $(XZ)/src/liblzma/api/lzma $(OUT)/include/
	rm -f $@ && $(AR) rcs $@ $^

# --- zstd: the decompressor alone, in C (its x86 assembly is for the ELF assembler)
ZSTD_SRCS := common/debug.c common/entropy_common.c common/error_private.c common/fse_decompress.c \
  common/xxhash.c common/zstd_common.c decompress/huf_decompress.c decompress/zstd_ddict.c \
  decompress/zstd_decompress.c decompress/zstd_decompress_block.c
ZSTD_OBJS := $(ZSTD_SRCS:%.c=$(OBJ)/zstd/%.o)
$(OBJ)/zstd/%.o: $(ZSTD)/lib/%.c
	@mkdir -p $(@D)
	$(CC) $(OPT) -w -DZSTD_DISABLE_ASM -DZSTD_LEGACY_SUPPORT=0 -DZSTD_MULTITHREAD=0 -I$(ZSTD)/lib \
	  -I$(ZSTD)/lib/common -c $< -o $@
$(OUT)/lib/libzstd.a: $(ZSTD_OBJS)
	@mkdir -p $(@D) $(OUT)/include
	cp $(ZSTD)/lib/zstd.h $(ZSTD)/lib/zstd_errors.h $(OUT)/include/
	rm -f $@ && $(AR) rcs $@ $^

# --- lz4, its frame format on top of the block one; xxhash under lz4's own names
LZ4_SRCS := lz4.c lz4frame.c lz4hc.c xxhash.c
LZ4_OBJS := $(LZ4_SRCS:%.c=$(OBJ)/lz4/%.o)
$(OBJ)/lz4/%.o: $(LZ4)/lib/%.c
	@mkdir -p $(@D)
	$(CC) $(OPT) -w -DXXH_NAMESPACE=LZ4_ -c $< -o $@
$(OUT)/lib/liblz4.a: $(LZ4_OBJS)
	@mkdir -p $(@D) $(OUT)/include
	cp $(LZ4)/lib/lz4.h $(LZ4)/lib/lz4frame.h $(LZ4)/lib/lz4hc.h $(OUT)/include/
	rm -f $@ && $(AR) rcs $@ $^

# --- libarchive: the readers and filters, names converted by Windows' code pages
LA_SRCS := archive_acl.c archive_blake2s_ref.c archive_blake2sp_ref.c archive_check_magic.c \
  archive_cryptor.c archive_entry.c archive_entry_sparse.c archive_entry_xattr.c archive_hmac.c \
  archive_options.c archive_ppmd7.c archive_ppmd8.c archive_random.c archive_rb.c archive_read.c \
  archive_read_add_passphrase.c \
  archive_read_open_filename.c archive_read_open_memory.c archive_read_set_options.c \
  archive_read_support_filter_bzip2.c archive_read_support_filter_compress.c \
  archive_read_support_filter_gzip.c archive_read_support_filter_lz4.c \
  archive_read_support_filter_none.c archive_read_support_filter_xz.c \
  archive_read_support_filter_zstd.c archive_read_support_format_7zip.c \
  archive_read_support_format_empty.c archive_read_support_format_lha.c \
  archive_read_support_format_raw.c archive_read_support_format_rar.c \
  archive_read_support_format_rar5.c archive_read_support_format_tar.c \
  archive_read_support_format_zip.c archive_string.c archive_string_sprintf.c archive_util.c \
  archive_virtual.c archive_windows.c xxhash.c
LA_OBJS := $(LA_SRCS:%.c=$(OBJ)/archive/%.o)
$(OBJ)/archive/config.h:
	@mkdir -p $(@D)
	printf '%s\n' '#define HAVE_STDINT_H 1' '#define HAVE_INTTYPES_H 1' '#define HAVE_STDLIB_H 1' \
	  '#define HAVE_STRING_H 1' '#define HAVE_ERRNO_H 1' '#define HAVE_LIMITS_H 1' '#define HAVE_FCNTL_H 1' \
	  '#define HAVE_IO_H 1' '#define HAVE_SYS_STAT_H 1' '#define HAVE_SYS_TYPES_H 1' '#define HAVE_TIME_H 1' \
	  '#define HAVE_WCHAR_H 1' '#define HAVE_STDARG_H 1' '#define HAVE_LOCALE_H 1' '#define HAVE_CTYPE_H 1' \
	  '#define HAVE_DIRECT_H 1' '#define HAVE_SIGNAL_H 1' '#define HAVE_WINDOWS_H 1' \
	  '#define HAVE_WINCRYPT_H 1' '#define HAVE_EILSEQ 1' '#define HAVE_STRCHR 1' '#define HAVE_STRRCHR 1' \
	  '#define HAVE_VPRINTF 1' '#define HAVE_WCSCPY 1' '#define HAVE_WCSLEN 1' '#define HAVE_WMEMCMP 1' \
	  '#define HAVE_WMEMCPY 1' '#define HAVE_WMEMMOVE 1' '#define HAVE_MBRTOWC 1' '#define HAVE_WCRTOMB 1' \
	  '#define HAVE_DECL_SIZE_MAX 1' '#define HAVE_DECL_INT32_MAX 1' '#define HAVE_DECL_INT32_MIN 1' \
	  '#define HAVE_DECL_UINT32_MAX 1' '#define HAVE_DECL_INT64_MAX 1' '#define HAVE_DECL_INT64_MIN 1' \
	  '#define HAVE_DECL_UINT64_MAX 1' '#define HAVE_DECL_INTMAX_MAX 1' '#define HAVE_DECL_INTMAX_MIN 1' \
	  '#define HAVE_DECL_UINTMAX_MAX 1' '#define HAVE_DECL_SSIZE_MAX 1' '#define SIZEOF_INT 4' \
	  '#define SIZEOF_LONG 4' '#define HAVE_ZLIB_H 1' '#define HAVE_LIBZ 1' '#define HAVE_BZLIB_H 1' \
	  '#define HAVE_LIBBZ2 1' '#define HAVE_LZMA_H 1' '#define HAVE_LIBLZMA 1' '#define HAVE_ZSTD_H 1' \
	  '#define HAVE_LIBZSTD 1' '#define HAVE_ZSTD_compressStream 0' '#define HAVE_LZ4_H 1' \
	  '#define HAVE_LZ4HC_H 1' '#define HAVE_LIBLZ4 1' '#define HAVE_DECL_LZMA_FILTER_ARM64 1' \
	  '#define BZ_EXPORT 1' '#define LZMA_API_STATIC 1' '#define LIBARCHIVE_STATIC 1' \
	  '#define HAVE_ARCHIVE_H 1' '#define __LIBARCHIVE_CONFIG_H_INCLUDED 1' '#define gid_t short' '#define uid_t short' '#define id_t short' > $@
$(OBJ)/archive/%.o: $(LA)/libarchive/%.c $(OBJ)/archive/config.h $(OUT)/lib/libbz2.a $(OUT)/lib/liblzma.a \
    $(OUT)/lib/libzstd.a $(OUT)/lib/liblz4.a
	$(CC) $(OPT) -w -DHAVE_CONFIG_H -D_WIN32_WINNT=0x0601 -I$(OBJ)/archive -I$(OUT)/include \
	  -I$(ZLIB)/include -c $< -o $@
$(OUT)/lib/libarchive.a: $(LA_OBJS)
	@mkdir -p $(@D) $(OUT)/include
	cp $(LA)/libarchive/archive.h $(LA)/libarchive/archive_entry.h $(OUT)/include/
	rm -f $@ && $(AR) rcs $@ $^
