# The libraries the Windows build links, cross-compiled with mingw-w64 straight from
# Debian's source trees: only the objects the program needs, none of the libraries'
# own configure runs (SDL2's alone costs minutes) and none of their tools.
#
# make -f libs.mk SRC=<extracted sources> OUT=<prefix> [OPT=-O2] [LAUNCHER=ccache]
SRC ?= $(error SRC not set)
OUT ?= $(error OUT not set)
OPT ?= -O2
LAUNCHER ?=
HOST := x86_64-w64-mingw32
CC := $(LAUNCHER) $(HOST)-gcc-posix
CXX := $(LAUNCHER) $(HOST)-g++-posix
AR := $(HOST)-ar
OBJ := $(OUT)/obj

ZLIB := $(SRC)/zlib-1.2.13.dfsg
PNG := $(SRC)/libpng1.6-1.6.39
JPEG := $(SRC)/libjpeg-turbo-2.1.5
FT := $(SRC)/freetype-2.12.1+dfsg
SDL := $(SRC)/libsdl2-2.26.5+dfsg
TTF := $(SRC)/libsdl2-ttf-2.20.1+dfsg
MPT := $(SRC)/libopenmpt-0.6.9

LIBS := $(OUT)/lib/libz.a $(OUT)/lib/libpng16.a $(OUT)/lib/libjpeg.a $(OUT)/lib/libfreetype.a \
        $(OUT)/lib/libSDL2.a $(OUT)/lib/libSDL2main.a $(OUT)/lib/libSDL2_ttf.a $(OUT)/lib/libopenmpt.a
all: $(LIBS)

# --- zlib
ZLIB_SRCS := adler32.c compress.c crc32.c deflate.c gzclose.c gzlib.c gzread.c gzwrite.c infback.c \
             inffast.c inflate.c inftrees.c trees.c uncompr.c zutil.c
ZLIB_OBJS := $(ZLIB_SRCS:%.c=$(OBJ)/zlib/%.o)
$(OBJ)/zlib/%.o: $(ZLIB)/%.c
	@mkdir -p $(@D)
	$(CC) $(OPT) -w -DHAVE_STDARG_H -c $< -o $@
$(OUT)/lib/libz.a: $(ZLIB_OBJS)
	@mkdir -p $(@D) $(OUT)/include
	cp $(ZLIB)/zlib.h $(ZLIB)/zconf.h $(OUT)/include/
	rm -f $@ && $(AR) rcs $@ $^

# --- libpng
PNG_SRCS := png.c pngerror.c pngget.c pngmem.c pngpread.c pngread.c pngrio.c pngrtran.c pngrutil.c \
            pngset.c pngtrans.c pngwio.c pngwrite.c pngwtran.c pngwutil.c
PNG_OBJS := $(PNG_SRCS:%.c=$(OBJ)/png/%.o)
$(OBJ)/png/pnglibconf.h: $(PNG)/scripts/pnglibconf.h.prebuilt
	@mkdir -p $(@D)
	cp $< $@
$(OBJ)/png/%.o: $(PNG)/%.c $(OBJ)/png/pnglibconf.h $(OUT)/lib/libz.a
	$(CC) $(OPT) -w -I$(OBJ)/png -I$(OUT)/include -c $< -o $@
$(OUT)/lib/libpng16.a: $(PNG_OBJS)
	@mkdir -p $(@D) $(OUT)/include
	cp $(PNG)/png.h $(PNG)/pngconf.h $(OBJ)/png/pnglibconf.h $(OUT)/include/
	rm -f $@ && $(AR) rcs $@ $^

# --- libjpeg-turbo, the libjpeg 6b interface as Debian's libjpeg62-turbo has it; no SIMD
JPEG_SRCS := jcapimin.c jcapistd.c jccoefct.c jccolor.c jcdctmgr.c jchuff.c jcicc.c jcinit.c \
  jcmainct.c jcmarker.c jcmaster.c jcomapi.c jcparam.c jcphuff.c jcprepct.c jcsample.c jctrans.c \
  jdapimin.c jdapistd.c jdatadst.c jdatasrc.c jdcoefct.c jdcolor.c jddctmgr.c jdhuff.c jdicc.c \
  jdinput.c jdmainct.c jdmarker.c jdmaster.c jdmerge.c jdphuff.c jdpostct.c jdsample.c jdtrans.c \
  jerror.c jfdctflt.c jfdctfst.c jfdctint.c jidctflt.c jidctfst.c jidctint.c jidctred.c jquant1.c \
  jquant2.c jutils.c jmemmgr.c jmemnobs.c jaricom.c jcarith.c jdarith.c
JPEG_OBJS := $(JPEG_SRCS:%.c=$(OBJ)/jpeg/%.o)
$(OBJ)/jpeg/jconfig.h:
	@mkdir -p $(@D)
	printf '%s\n' '#define JPEG_LIB_VERSION 62' '#define LIBJPEG_TURBO_VERSION 2.1.5' \
	  '#define LIBJPEG_TURBO_VERSION_NUMBER 2001005' '#define C_ARITH_CODING_SUPPORTED 1' \
	  '#define D_ARITH_CODING_SUPPORTED 1' '#define MEM_SRCDST_SUPPORTED 1' \
	  '#define BITS_IN_JSAMPLE 8' > $@
$(OBJ)/jpeg/jconfigint.h:
	@mkdir -p $(@D)
	printf '%s\n' '#define BUILD "fernwick-windows"' '#undef inline' '#define INLINE __inline__ __attribute__((always_inline))' \
	  '#define THREAD_LOCAL __thread' '#define PACKAGE_NAME "libjpeg-turbo"' '#define VERSION "2.1.5"' \
	  '#define SIZEOF_SIZE_T 8' '#define HAVE_BUILTIN_CTZL' '#define FALLTHROUGH __attribute__((fallthrough));' > $@
$(OBJ)/jpeg/jversion.h: $(JPEG)/jversion.h.in
	@mkdir -p $(@D)
	sed 's/@COPYRIGHT_YEAR@/1991-2023/' $< > $@
JPEG_HEADERS := $(OBJ)/jpeg/jconfig.h $(OBJ)/jpeg/jconfigint.h $(OBJ)/jpeg/jversion.h
$(OBJ)/jpeg/%.o: $(JPEG)/%.c $(JPEG_HEADERS)
	$(CC) $(OPT) -w -I$(OBJ)/jpeg -I$(JPEG) -c $< -o $@
$(OUT)/lib/libjpeg.a: $(JPEG_OBJS) $(OBJ)/jpeg/jsimd_none.o
	@mkdir -p $(@D) $(OUT)/include
	cp $(JPEG)/jpeglib.h $(JPEG)/jmorecfg.h $(JPEG)/jerror.h $(OBJ)/jpeg/jconfig.h $(OUT)/include/
	rm -f $@ && $(AR) rcs $@ $^

# --- FreeType; compressed fonts through the zlib above (its own copy would clash)
FT_SRCS := autofit/autofit.c base/ftbase.c base/ftbbox.c base/ftbdf.c base/ftbitmap.c base/ftcid.c \
  base/ftdebug.c base/ftfstype.c base/ftgasp.c base/ftglyph.c base/ftgxval.c base/ftinit.c base/ftmm.c \
  base/ftotval.c base/ftpatent.c base/ftpfr.c base/ftstroke.c base/ftsynth.c base/ftsystem.c \
  base/fttype1.c base/ftwinfnt.c bdf/bdf.c cache/ftcache.c cff/cff.c cid/type1cid.c gzip/ftgzip.c \
  lzw/ftlzw.c pcf/pcf.c pfr/pfr.c psaux/psaux.c pshinter/pshinter.c psnames/psmodule.c \
  raster/raster.c sdf/sdf.c sfnt/sfnt.c smooth/smooth.c svg/svg.c truetype/truetype.c type1/type1.c \
  type42/type42.c winfonts/winfnt.c
FT_OBJS := $(FT_SRCS:%.c=$(OBJ)/ft/%.o)
$(OBJ)/ft/%.o: $(FT)/src/%.c $(OUT)/lib/libz.a
	@mkdir -p $(@D)
	$(CC) $(OPT) -w -DFT2_BUILD_LIBRARY -DFT_CONFIG_OPTION_SYSTEM_ZLIB -I$(FT)/include -I$(OUT)/include -c $< -o $@
$(OUT)/lib/libfreetype.a: $(FT_OBJS)
	@mkdir -p $(@D) $(OUT)/include
	rm -rf $(OUT)/include/freetype2 && mkdir -p $(OUT)/include/freetype2 && cp -r $(FT)/include/* $(OUT)/include/freetype2/
	rm -f $@ && $(AR) rcs $@ $^

# --- SDL2 with its Windows video and audio back ends, configured by its own
# SDL_config_windows.h less what the program never uses: the GPU renderers (it draws
# with the software renderer), joysticks, haptics and sensors.
SDL_DIRS := . atomic audio audio/directsound audio/disk audio/dummy audio/wasapi audio/winmm \
  core/windows cpuinfo dynapi events file filesystem/windows haptic haptic/dummy hidapi locale misc \
  joystick joystick/dummy libm loadso/windows locale/windows misc/windows power power/windows \
  render render/direct3d render/direct3d11 render/direct3d12 render/software sensor sensor/dummy stdlib thread thread/windows timer timer/windows \
  video video/dummy video/windows video/yuv2rgb
SDL_SRCS := $(foreach d,$(SDL_DIRS),$(patsubst $(SDL)/src/%,%,$(wildcard $(SDL)/src/$(d)/*.c))) \
  thread/generic/SDL_syscond.c
SDL_OBJS := $(SDL_SRCS:%.c=$(OBJ)/sdl/%.o)
$(OBJ)/sdlconfig/SDL_config.h:
	@mkdir -p $(@D)
	printf '%s\n' '#include "$(SDL)/include/SDL_config_windows.h"' '#undef HAVE_WINDOWS_GAMING_INPUT_H' \
	  '#undef SDL_JOYSTICK_DINPUT' '#undef SDL_JOYSTICK_HIDAPI' '#undef SDL_JOYSTICK_RAWINPUT' \
	  '#undef SDL_JOYSTICK_VIRTUAL' '#undef SDL_JOYSTICK_WGI' '#undef SDL_JOYSTICK_XINPUT' \
	  '#undef SDL_HAPTIC_DINPUT' '#undef SDL_HAPTIC_XINPUT' '#undef SDL_SENSOR_WINDOWS' \
	  '#define SDL_JOYSTICK_DISABLED 1' '#define SDL_HAPTIC_DISABLED 1' '#define SDL_SENSOR_DISABLED 1' \
	  '#define SDL_HIDAPI_DISABLED 1' '#undef SDL_VIDEO_RENDER_D3D' '#undef SDL_VIDEO_RENDER_D3D11' \
	  '#undef SDL_VIDEO_RENDER_D3D12' '#undef SDL_VIDEO_RENDER_OGL' '#undef SDL_VIDEO_RENDER_OGL_ES2' \
	  '#undef SDL_VIDEO_OPENGL' '#undef SDL_VIDEO_OPENGL_WGL' '#undef SDL_VIDEO_OPENGL_ES2' \
	  '#undef SDL_VIDEO_OPENGL_EGL' '#undef SDL_VIDEO_VULKAN' > $@
$(OBJ)/sdl/%.o: $(SDL)/src/%.c $(OBJ)/sdlconfig/SDL_config.h
	@mkdir -p $(@D)
	$(CC) $(OPT) -w -DNDEBUG -I$(OBJ)/sdlconfig -I$(SDL)/include -I$(SDL)/src/video/khronos -c $< -o $@
$(OUT)/lib/libSDL2.a: $(SDL_OBJS)
	@mkdir -p $(@D) $(OUT)/include/SDL2
	cp $(SDL)/include/*.h $(OUT)/include/SDL2/
	rm -f $@ && $(AR) rcs $@ $^
$(OUT)/lib/libSDL2main.a: $(OBJ)/sdl/main/windows/SDL_windows_main.o
	@mkdir -p $(@D)
	rm -f $@ && $(AR) rcs $@ $^

# --- SDL2_ttf on FreeType, without HarfBuzz
$(OBJ)/ttf/SDL_ttf.o: $(TTF)/SDL_ttf.c $(OUT)/lib/libfreetype.a $(OUT)/lib/libSDL2.a
	@mkdir -p $(@D)
	$(CC) $(OPT) -w -DTTF_USE_HARFBUZZ=0 -I$(OUT)/include/SDL2 -I$(OUT)/include/freetype2 -c $< -o $@
$(OUT)/lib/libSDL2_ttf.a: $(OBJ)/ttf/SDL_ttf.o
	cp $(TTF)/SDL_ttf.h $(OUT)/include/SDL2/
	rm -f $@ && $(AR) rcs $@ $^

# --- libopenmpt: the library alone, with zlib for compressed modules
MPT_SRCS := $(shell awk '/^MPT_FILES_(SRC_MPT|SRC_OPENMPT|COMMON|SOUNDBASE|SOUNDLIB|SOUNDDSP) \+= .*\.cpp$$/ {print $$3}' $(MPT)/Makefile.am) \
  libopenmpt/libopenmpt_c.cpp libopenmpt/libopenmpt_cxx.cpp libopenmpt/libopenmpt_ext_impl.cpp libopenmpt/libopenmpt_impl.cpp
MPT_OBJS := $(MPT_SRCS:%.cpp=$(OBJ)/mpt/%.o)
$(OBJ)/mpt/%.o: $(MPT)/%.cpp $(OUT)/lib/libz.a
	@mkdir -p $(@D)
	$(CXX) $(OPT) -w -std=c++17 -DLIBOPENMPT_BUILD -DMPT_WITH_ZLIB -I$(MPT)/build/svn_version \
	  -I$(MPT) -I$(MPT)/src -I$(MPT)/common -I$(OUT)/include -c $< -o $@
$(OUT)/lib/libopenmpt.a: $(MPT_OBJS)
	@mkdir -p $(@D) $(OUT)/include/libopenmpt
	cp $(MPT)/libopenmpt/libopenmpt.h $(MPT)/libopenmpt/libopenmpt.hpp $(MPT)/libopenmpt/libopenmpt_config.h \
	   $(MPT)/libopenmpt/libopenmpt_version.h $(MPT)/libopenmpt/libopenmpt_ext.h $(MPT)/libopenmpt/libopenmpt_ext.hpp \
	   $(OUT)/include/libopenmpt/
	rm -f $@ && $(AR) rcs $@ $^
