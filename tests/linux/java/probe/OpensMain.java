package probe;

import java.lang.reflect.Field;
import java.util.ArrayList;

// Needs java.base/java.util opened to it (a jar's Add-Opens does that).
public class OpensMain {
    public static void main(String[] args) {
        try {
            Field field = ArrayList.class.getDeclaredField("elementData");
            field.setAccessible(true);
            Report.write("opened");
        } catch (Exception e) {
            Report.write(e.getClass().getName());
        }
    }
}
