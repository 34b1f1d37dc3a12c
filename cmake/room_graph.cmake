# The rooms of src/ and the rooms each one uses: one folder, one library.
# PUBLIC names a room whose headers this room's headers include, so that
# whoever uses this room sees them too; PRIVATE a room that only this
# room's sources include. A room sees the headers of the rooms it names
# and of those they pass on as PUBLIC, nothing else, so an include across
# the layers fails to build; scripts/check-includes.cmake (run by the
# tests) checks that each file includes only from the rooms its own room
# names and that each room named is used.
#
# The native build (CMakeLists.txt), the web build
# (src/host/web/CMakeLists.txt) and the include check each define
# zedezo_room(name folder [PUBLIC room...] [PRIVATE room...]) and read
# this one list.

# Below everything: Shift-JIS text and the MAG format as stored.
zedezo_room(text src/text)
zedezo_room(format src/format)
# The readers of archives and disk images, and the codec of the tool, the
# plug-ins and the web page.
zedezo_room(containers src/containers PRIVATE format text)
zedezo_room(codec src/codec PUBLIC format)
# The mag tool's commands (tools/main.cpp is the tool itself).
zedezo_room(tool tools PUBLIC codec containers text PRIVATE format)
# The emulated machine and DOS. It shows stored trees as volumes, but its
# users see none of the containers: stored_tree_volume.h, which does, is
# for the rooms that use the containers themselves.
zedezo_room(platform src/platform PUBLIC text PRIVATE containers)
# The program.
zedezo_room(palette src/palette PUBLIC format platform PRIVATE text)
zedezo_room(mag src/mag PUBLIC format PRIVATE palette platform text)
zedezo_room(filelist src/filelist PUBLIC platform PRIVATE text)
zedezo_room(doc src/doc PRIVATE platform text)
zedezo_room(app src/app PUBLIC filelist PRIVATE doc mag palette platform text)
# The host and its front-ends.
zedezo_room(host src/host PUBLIC platform text PRIVATE containers)
zedezo_room(window src/host/window PUBLIC host platform PRIVATE text)
zedezo_room(terminal src/host/terminal PUBLIC host platform)
