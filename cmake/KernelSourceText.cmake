# cmake -DLAYER=<texture layer> -DBODY=<preprocessed unit> -DOUTPUT=<file> -P KernelSourceText.cmake
#   Writes the embedded kernel text: the texture layer as it stands, then the preprocessed unit
#   (gpu/CMakeLists.txt says why the layer stays unpreprocessed).
file(READ "${LAYER}" layer)
file(READ "${BODY}" body)
file(WRITE "${OUTPUT}" "${layer}${body}")
