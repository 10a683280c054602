# Fuzz targets whose code sits in a high folder but needs little of the folders below it: they
# compile that code's own sources and link a lower library, so that the nested fuzz build does not
# build every library up to their folder (render's library reaches templates, the job file store and
# the application). Read by the top-level CMakeLists.txt, too, to add only the folders needed.
#   fuzz_library_<target>  the folder whose library is linked in place of the target's own
#   fuzz_sources_<target>  sources of the higher folder compiled into the target
#   fuzz_packages_<target> pkg-config modules those sources need (their headers, their library)
set(fuzz_library_fuzz_iccdesc document)
set(fuzz_sources_fuzz_iccdesc render/colour/colorprofile.cpp)
set(fuzz_library_fuzz_orderfields document)
set(fuzz_sources_fuzz_orderfields render/infosources/orderfields.cpp)
set(fuzz_library_fuzz_texttemplate document)
set(fuzz_sources_fuzz_texttemplate render/composition/richtextfill.cpp render/composition/texttemplate.cpp render/composition/textstyle.cpp
    render/digests/digestfeed.cpp render/devices/componentcalls.cpp)
set(fuzz_library_fuzz_textimageclip foundation)
set(fuzz_sources_fuzz_textimageclip controls/images/textimageclip.cpp)
# The orders reply readers: the reader and its XML, number and service parts, over the document.
set(fuzz_library_fuzz_onlineorders document)
set(fuzz_sources_fuzz_onlineorders orders/online/onlineordersreader.cpp orders/online/onlineordersjob.cpp
    orders/online/replyxml.cpp orders/online/replynumbers.cpp orders/online/onlinebackground.cpp
    orders/online/httperror.cpp orders/online/percentencode.cpp orders/online/onlineorderrequest.cpp)
set(fuzz_library_fuzz_onlineposes document)
set(fuzz_sources_fuzz_onlineposes orders/online/onlineposes.cpp orders/online/processedreport.cpp
    orders/online/replyxml.cpp orders/online/onlineorderrequest.cpp)
set(fuzz_library_fuzz_replynumbers platform)
set(fuzz_sources_fuzz_replynumbers orders/online/replynumbers.cpp)
set(fuzz_library_fuzz_group_resize templates)
set(fuzz_sources_fuzz_group_resize groups/page/groupresize.cpp)
# The images view's switch and barcode rules need nothing of the view: text from the platform.
set(fuzz_library_fuzz_imagecodes platform)
set(fuzz_sources_fuzz_imagecodes images/view/imagecodes.cpp)
# The sheet defaults' profile parses need the model's sheet records alone.
set(fuzz_library_fuzz_sheetdefaults model)
set(fuzz_sources_fuzz_sheetdefaults packs/sheets/sheetdefaults.cpp)
# The Exif barcode texts of the import from disk, over foundation's text helpers.
set(fuzz_library_fuzz_importbarcode foundation)
set(fuzz_sources_fuzz_importbarcode images/import/importbarcode.cpp)
# The images mode's reader of dragged image ids needs only the stored id form.
set(fuzz_library_fuzz_image_ids_drop model)
set(fuzz_sources_fuzz_image_ids_drop groups/images/groupimagedrop.cpp)
# The details pages' drag block reader needs only the stored id form.
set(fuzz_library_fuzz_details_drop model)
set(fuzz_sources_fuzz_details_drop details/data/detailsdragdata.cpp)
# The MySQL back end's column conversions and the SQL values, over foundation; the client library's
# header gives the column types.
set(fuzz_library_fuzz_sql_textcolumn foundation)
set(fuzz_sources_fuzz_sql_textcolumn sql/mysqlconvert.cpp sql/value.cpp)
set(fuzz_packages_fuzz_sql_textcolumn libmariadb)
# The faces model's stored form needs nothing but Qt: the model over the platform layer.
set(fuzz_library_fuzz_facedata platform)
set(fuzz_sources_fuzz_facedata faces/groupnamesfacesmodel.cpp)
# A workspace's detail-fields reader needs only the detail records of the model.
set(fuzz_library_fuzz_workspace_detailfields model)
set(fuzz_sources_fuzz_workspace_detailfields sql/workspaces.cpp)
# The host text of the database connection settings, over the platform's text.
set(fuzz_library_fuzz_sql_hosttext platform)
set(fuzz_sources_fuzz_sql_hosttext sql/hosttext.cpp)
