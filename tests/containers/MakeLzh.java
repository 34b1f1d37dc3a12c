// Writes one LZH archive for each compression method and header level that
// the LHA library of Debian's libjlha-java can write, for the archive tests:
// <method>_<level>.lzh holding PIC.MAG compressed with the method and
// NOTE.DOC stored, both with the contents Contents(size) below gives.
//
//   java -cp /usr/share/java/jlha.jar MakeLzh.java OUTPUT_DIRECTORY
import java.io.FileOutputStream;
import java.util.Date;
import jp.gr.java_conf.dangan.util.lha.LhaHeader;
import jp.gr.java_conf.dangan.util.lha.LhaOutputStream;

public class MakeLzh {
  static final String[] METHODS = {"-lh0-", "-lh1-", "-lh2-", "-lh3-", "-lh4-", "-lh5-", "-lh6-", "-lh7-",
                                   "-lzs-", "-lz4-", "-lz5-"};
  // 1995-05-09 06:13:20 UTC
  static final long TIME = 800000000000L;

  // The same bytes as the tests' LzhContents: repeats for the encoders to find.
  static byte[] contents(int size) {
    byte[] bytes = new byte[size];
    for (int i = 0; i < size; i++) bytes[i] = (byte) ('A' + (i * 7 + (i >> 5)) % 23);
    return bytes;
  }

  static void member(LhaOutputStream out, String name, String method, int level, byte[] data) throws Exception {
    LhaHeader header = new LhaHeader(name, new Date(TIME));
    header.setCompressMethod(method);
    header.setHeaderLevel(level);
    out.putNextEntry(header);
    out.write(data);
    out.closeEntry();
  }

  public static void main(String[] args) throws Exception {
    for (String method : METHODS) {
      for (int level = 0; level <= 2; level++) {
        String name = args[0] + "/" + method.substring(1, 4) + "_" + level + ".lzh";
        try (LhaOutputStream out = new LhaOutputStream(new FileOutputStream(name))) {
          member(out, "PIC.MAG", method, level, contents(20000));
          member(out, "NOTE.DOC", "-lh0-", level, contents(300));
        }
      }
    }
  }
}
